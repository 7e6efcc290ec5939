// quire's program entry: the viewer with whatever manuscript is bound into
// the executable.
#include "program/startup.h"

// Runs the viewer and returns its exit code.
int main(int argc, char** argv) { return quire::RunViewer(argc, argv); }
