// tools/install-deps.sh as an ordinary user runs it, on a machine where every package is missing: the
// commands it calls are stand-ins on PATH.
#include <gtest/gtest.h>
#include <string>
#include "tests/host/test_util.h"

namespace {

struct install_run {
    int status = -1;
    std::string err;  // standard error
    std::string log;  // each apt-get call, after the DEBIAN_FRONTEND it saw
};

install_run run_install_deps(bool with_sudo) {
    install_run run;
    const std::string dir = make_temp_dir(), bin = dir + "/bin";
    if (mkdir(bin.c_str(), 0755) != 0) return run;
    write_file(bin + "/id", "#!/bin/sh\necho 1000\n", 0755);
    write_file(bin + "/dpkg-query", "#!/bin/sh\nexit 1\n", 0755);
    write_file(bin + "/apt-get", "#!/bin/sh\necho \"$DEBIAN_FRONTEND: $*\" >> " + dir + "/log\n", 0755);
    // As sudo does by default, the command gets a fresh environment.
    if (with_sudo) write_file(bin + "/sudo", "#!/bin/sh\nexec /usr/bin/env -i PATH=\"$PATH\" \"$@\"\n", 0755);
    for (const std::string tool : {"grep", "env"})
        if (symlink(("/usr/bin/" + tool).c_str(), (bin + "/" + tool).c_str()) != 0) return run;
    const std::string command =
        "PATH='" + bin + "' /bin/bash '" INSTALL_DEPS "' 2>'" + dir + "/err' >/dev/null </dev/null";
    const int st = system(command.c_str());
    run.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    run.err = read_file(dir + "/err");
    run.log = read_file(dir + "/log");
    remove_tree(dir);
    return run;
}

// Without sudo one line names what root must install; with it, apt-get runs non-interactively.
TEST(install_deps, ordinary_user_with_and_without_sudo) {
    const install_run with_sudo = run_install_deps(true);
    const std::string install = "noninteractive: install -y -qq --no-install-recommends ";
    EXPECT_EQ(with_sudo.status, 0) << with_sudo.err;
    const size_t at = with_sudo.log.find(install);
    ASSERT_NE(at, std::string::npos) << with_sudo.log;
    EXPECT_EQ(with_sudo.log.substr(0, at), "noninteractive: update -qq\n");
    const std::string packages = with_sudo.log.substr(at + install.size());
    EXPECT_NE(packages.find("libsdl2-dev"), std::string::npos) << packages;

    const install_run without = run_install_deps(false);
    EXPECT_EQ(without.status, 1);
    EXPECT_EQ(without.err, "error: these packages must be installed by root: " + packages);
    EXPECT_EQ(without.log, "");
}

}  // namespace
