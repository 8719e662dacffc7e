// render.cpp: the library's printer side: a path-code file rendered with
// pixmill's options, and the command lines of pixmill and epftiff.
#include "lib/qov.h"
#include "lib/sink.h"

#include <string>
#include <vector>

#include "epftiff/command.h"
#include "printer/command.h"

namespace {

std::vector<char *> argv_of(const char *program, const std::vector<std::string> &args,
                            std::vector<std::string> *keep) {
    keep->assign(1, program);
    keep->insert(keep->end(), args.begin(), args.end());
    std::vector<char *> v;
    for (std::string &s : *keep) v.push_back(s.data());
    v.push_back(nullptr);
    return v;
}

}  // namespace

namespace qov {

int render(const std::string &dvi, const std::vector<std::string> &options, const sink &messages) {
    lib_sink to(messages);
    std::vector<std::string> keep;
    std::vector<char *> argv = argv_of("pixmill", options, &keep);
    return pix_command(dvi.c_str(), (int)argv.size() - 1, argv.data());
}

int pixmill(int argc, char **argv) { return pix_command("out.dvi", argc, argv); }

int epftiff(int argc, char **argv) { return et_command("out.dvi", argc, argv); }

}  // namespace qov
