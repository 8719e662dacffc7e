// Fuzz target: a numeric data file given to the graph reader (DATA in its
// three forms, the BIGFILE option), to the file channels (fread, freadln,
// eof) and to the bigfile command. The input is the file d.dat; fixed
// scripts read it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_common.h"
#include "tests/fuzz/fuzz_run.h"

static const char *const kScripts[] = {
    // Graph: columns to new datasets, explicit datasets, column mapping.
    "size 12 10\nbegin graph\nsize 12 10\ndata d.dat\nd1 line marker circle\nd2 line\nend graph\n",
    "size 12 10\nbegin graph\nsize 12 10\ndata d.dat d1 d2 d3\nd1 line nomiss smooth\nd3 err d2\n"
    "xaxis log\nend graph\n",
    "size 12 10\nbegin graph\nsize 12 10\ndata d.dat d2=c3,c1 d1=c1,c2\ndata d.dat d4=c1,*\n"
    "d1 marker square\nd4 line\nend graph\n",
    // Graph: the file read point by point each time it is drawn.
    "size 12 10\nbegin graph\nsize 12 10\nd1 bigfile d.dat,1,2 autoscale line\n"
    "d2 bigfile d.dat,1,* line\nend graph\n",
    // File channels.
    "size 5 5\nfopen \"d.dat\" ch read\nn = 0\nuntil eof(ch) or n > 500\nfread ch a b$ c\n"
    "freadln ch d\nn = n + 1\nnext\nfclose ch\n",
    // Script lines run one at a time.
    "size 5 5\nbigfile \"d.dat\"\n",
};

extern "C" int LLVMFuzzerInitialize(int *, char ***argv) {
    fz_setup((*argv)[0]);
    for (size_t i = 0; i < sizeof kScripts / sizeof kScripts[0]; i++)
        fz_write(("s" + std::to_string(i) + ".qov").c_str(), std::string(kScripts[i]));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fz_input_scope inside;
    if (size > 1024 * 1024) return 0;
    fz_write("d.dat", data, size);
    for (size_t i = 0; i < sizeof kScripts / sizeof kScripts[0]; i++)
        fz_run_script(("s" + std::to_string(i) + ".qov").c_str());
    return 0;
}
