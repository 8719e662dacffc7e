// dump.cpp: dvidump's command line: print a path-code file one record per
// line: the code, its name and its operands. Unknown codes are flagged and
// reading goes on with the next cell as a code, as the printer programs do.
#include "lib/qov.h"
#include "pathcode/pathcode.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

// Prints a path-code file read as a run of four-byte cells. One cell holds a record's code, and
// the operand string of the table entry found for it tells how many cells follow and how to print
// them. The argument loop settles the file name and the choice of table before the read loop
// starts, and the exit status gathers what went wrong on the way.
static void usage() {
    std::printf("Usage: dvidump [-old] [file]\n"
                "  Prints the records of a path-code file (default out.dvi), one per line:\n"
                "  code, name and operands.\n"
                "  -old   read the file as the earlier revision (as epftiff does)\n"
                "Exit status: 0 file read, 1 file not readable or bad option,\n"
                "             2 file holds unknown codes or ends inside a record\n");
}

int qov::dvidump(int argc, char **argv) {
    bool old = false;
    const char *name = nullptr;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        if (std::strcmp(a, "-old") == 0 || std::strcmp(a, "-OLD") == 0) {
            old = true;
        } else if (std::strcmp(a, "-h") == 0 || std::strcmp(a, "-help") == 0 ||
                   std::strcmp(a, "--help") == 0) {
            usage();
            return 0;
        } else if (a[0] == '-' && a[1] != 0) {
            // A lone "-" does not come here; it is taken as a file name.
            std::printf("dvidump: unknown option {%s}\n", a);
            usage();
            return 1;
        } else if (name) {
            std::printf("dvidump: only one file can be shown, {%s} and {%s} given\n", name, a);
            usage();
            return 1;
        } else {
            name = a;
        }
    }
    if (!name) name = "out.dvi";
    FILE *f = std::fopen(name, "rb");
    if (!f) {
        std::printf("dvidump: unable to open {%s} for input: %s\n", name, std::strerror(errno));
        return 1;
    }
    int status = 0;
    long ncell = 0;   // cells read so far
    unsigned char cell[4];
    static pc_reader in;
    pc_reader_init(&in, f);
    while (pc_reader_cell(&in, cell)) {
        // Keeps the code's own cell number, counted from 0, for the message below.
        long at = ncell++;
        int32_t code = pc_get_int(cell);
        const pc_record_info *info = old ? pc_old_info(code) : pc_info(code);
        if (!info) {
            std::printf("%d ?? unknown code at cell %ld\n", code, at);
            status = 2;
            continue;
        }
        std::printf("%d %s", code, info->name);
        // One character stands for one operand cell, so a record with three of them moves ncell on
        // by 4 in all.
        for (const char *k = info->ops; *k; ++k) {
            if (!pc_reader_cell(&in, cell)) {
                std::printf(" (record cut short by the end of the file)");
                status = 2;
                // Leaves only the operand loop, so the newline below still ends the unfinished
                // record's line.
                break;
            }
            ncell++;
            if (*k == 'f')
                std::printf(" %g", pc_get_float(cell));
            else if (!old && code == PC_LSTYLE)
                std::printf(" 0x%08X", static_cast<unsigned>(pc_get_int(cell)));
            else
                std::printf(" %d", pc_get_int(cell));
        }
        std::printf("\n");
    }
    // A read error takes precedence: its status 1 replaces a 2 set by an earlier record.
    if (std::ferror(f)) {
        std::printf("dvidump: error reading {%s}: %s\n", name, std::strerror(errno));
        status = 1;
    } else {
        long pos = std::ftell(f);
        // With 10 bytes there are two whole cells and 10 % 4 = 2 bytes are reported; a failed
        // ftell gives -1 and skips the check.
        if (pos >= 0 && pos % 4 != 0) {
            std::printf("(%ld bytes after the last whole cell ignored)\n", pos % 4);
            status = 2;
        }
    }
    std::fclose(f);
    return status;
}
