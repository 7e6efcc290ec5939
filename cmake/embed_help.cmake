# Writes a C++ source that carries a file's bytes, unchanged, as the viewer's
# own copy of its help text. Run with cmake -P, INPUT and OUTPUT defined.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
# Sixteen bytes a line (CMake's expressions know no counted repeat).
string(REPEAT "'\\\\x[0-9a-f][0-9a-f]'," 16 row)
string(REGEX REPLACE "(${row})" "\\1\n    " bytes "${bytes}")
file(WRITE ${OUTPUT}.new "// The help text the viewer carries: the bytes of help/HELP.DOC, code page 437,
// as the build found them. Written by cmake/embed_help.cmake; not edited.
#include \"help/carried_help.h\"

namespace quire {

namespace {
const char CarriedBytes[${size}] = {
    ${bytes}
};
}  // namespace

std::string_view CarriedHelp() { return {CarriedBytes, sizeof CarriedBytes}; }

}  // namespace quire
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
