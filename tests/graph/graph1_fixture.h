// Shared set-up of the graph block tests: graph lines run in-process, in a
// scratch folder that holds the data files, with the messages captured.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "console/console.h"
#include "frontend/qualifiers.h"
#include "frontend/token.h"
#include "graph/graph.h"
#include "base/options.h"
#include "tests/support/run.h"

struct GraphFixture : testing::Test {
    std::string dir = test_tmpdir();
    std::string old_cwd;
    bool capturing = false;
    const graph_state &gr = graph_view();   // what the block's lines set

    void SetUp() override {
        opt_set_noscreenio(1);
        char buf[4096];
        old_cwd = getcwd(buf, sizeof buf) ? buf : "/";
        ASSERT_EQ(chdir(dir.c_str()), 0);
        token_space();
        mark_clear();
        graph_start();
    }
    void TearDown() override {
        if (capturing) stop();
        graph_free();
        if (chdir(old_cwd.c_str()) != 0) {}
    }
    void file(const char *name, const std::string &text) { test_write_file(dir, name, text); }

    // Run graph block lines as begin_graph does (tokenised in space mode).
    void lines(std::initializer_list<const char *> ls) {
        for (const char *l : ls) {
            static char *tk[TOKEN_MAXTK];
            static char tokbuf[TOKEN_BUFSIZE];
            char buf[1000];
            std::snprintf(buf, sizeof buf, "%s", l);
            int ntk = 0;
            token(buf, tk, &ntk, tokbuf);
            graph_line(tk, ntk, l);
        }
    }
    // The messages printed while fn runs.
    template <typename F> std::string messages(F fn) {
        start();
        fn();
        return stop();
    }
    void start() {
        std::fflush(stdout);
        testing::internal::CaptureStdout();
        capturing = true;
    }
    std::string stop() {
        std::fflush(stdout);
        capturing = false;
        return testing::internal::GetCapturedStdout();
    }
    data_struct *ds(int d) { return gr.dp[d]; }
    // Points of dataset d as "x,y" or "x,y*" (missing), blank separated.
    std::string points(int d) {
        data_struct *p = gr.dp[d];
        if (!p || !p->xv) return "<none>";
        std::string s;
        char b[80];
        for (int i = 0; i < p->np; i++) {
            std::snprintf(b, sizeof b, "%s%g,%g%s", i ? " " : "", p->xv[i], p->yv[i],
                          p->miss[i] ? "*" : "");
            s += b;
        }
        return s;
    }
};

inline bool has(const std::string &out, const std::string &what) {
    return out.find(what) != std::string::npos;
}
