/* The modules a key passes through, from the read that brings it to the write
   of its frame, placed side by side at the start of the text. A key after a
   pause finds little of the program in the processor's caches and address
   translations; gathered, its code lies in one run of pages rather than
   scattered over the whole text, and a Down's time from its read to its
   frame's write at 80x25 fell from 27 to 24 microseconds. Only function
   sections (.text._Z...) are named, so that each module's cold parts
   (.text.unlikely, .text.startup) stay apart. A module missing here costs
   nothing but its place. */
SECTIONS
{
  .text.keys :
  {
    *libquire_terminal.a:keyboard.cpp.o(.text._Z*)
    *libquire_terminal.a:key_decode.cpp.o(.text._Z*)
    *libquire_core.a:keyboard.cpp.o(.text._Z*)
    *libquire_core.a:startup.cpp.o(.text._Z*)
    *libquire_core.a:window.cpp.o(.text._Z*)
    *libquire_core.a:areas.cpp.o(.text._Z*)
    *libquire_core.a:decode.cpp.o(.text._Z*)
    *libquire_core.a:draw_line.cpp.o(.text._Z*)
    *libquire_core.a:video.cpp.o(.text._Z*)
    *libquire_core.a:status_bar.cpp.o(.text._Z*)
    *libquire_core.a:saved_windows.cpp.o(.text._Z*)
    *libquire_core.a:console.cpp.o(.text._Z*)
    *libquire_terminal.a:display.cpp.o(.text._Z*)
    *libquire_terminal.a:frame.cpp.o(.text._Z*)
    *libstdc++.a:string-inst.o(.text._Z*)
    *libstdc++.a:new_op.o(.text._Z*)
    *libstdc++.a:del_op.o(.text._Z*)
    *libstdc++.a:del_ops.o(.text._Z*)
  }
}
INSERT BEFORE .text;
