// omf-writedemo OUT.omf: writes the demonstration file made with every write call.
#include <cstdio>

#include "WriteDemo.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: omf-writedemo OUT.omf\n");
    return 2;
  }
  if (omfsSessionStart() != OM_ERR_NONE) return 1;
  const omfErr_t e = WriteDemoFile(argv[1]);
  omfsSessionStop();
  if (e != OM_ERR_NONE) std::fprintf(stderr, "omf-writedemo: %d %s\n", e, omfsErrorText(e));
  return e == OM_ERR_NONE ? 0 : 1;
}
