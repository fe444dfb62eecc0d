// scripts/web-deps, the browser libraries' cache, run against stand-ins for apt-get, dpkg and the
// compilers: what decides the key, and that a download or a build that fails leaves nothing that
// a later run could take for a finished cache.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "engine/io/resources.h"
#include "tests/support/temp_path.h"

namespace fs = std::filesystem;

namespace {

// The packages the script asks for, as the stand-in apt-get answers them.
const std::map<std::string, std::string> kPackages = {
    {"zlib", "1.2.13.dfsg-1"},   {"libogg", "1.3.5-3"},        {"libsdl2", "2.26.5+dfsg-1"},
    {"box2d", "2.4.1-3"},        {"sqlite3", "3.40.1-2"},      {"pugixml", "1.13-0.2"},
    {"fmtlib", "9.1.0+ds1-2"},   {"openssl", "3.0.22-1"},      {"freetype", "2.12.1+dfsg-5"},
    {"libpng1.6", "1.6.39-2"},   {"libvorbis", "1.3.7-1"},     {"harfbuzz", "6.0.0+dfsg-3"},
    {"libsdl2-ttf", "2.20.1-2"}, {"libsdl2-image", "2.6.3-1"},
};

// The result of one run of the script. exitCode is -1 if the shell did not exit normally, and an
// output file that cannot be read counts as empty text.
struct Outcome {
    int exitCode;
    std::string out, err;
};

class WebDepsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::remove_all(dir_);
        fs::create_directories(bin_);
        WriteVersions(kPackages);
        // Both modes build the same body from name and version. --print-uris lists its SHA256 and
        // --download-only writes it to a file, so a normal download matches its listed hash. For
        // the package named in FAKE_TORN the file holds other text and the hash no longer fits.
        // The first loop goes over all packages before anything is printed, so one missing name
        // ends the call with 100 and no output.
        Tool("apt-get", R"sh(
# As apt does: one unknown package and nothing is answered.
pkgs=()
for a in "$@"; do
  case "$a" in source | -*) ;; *) pkgs+=("$a") ;; esac
done
for pkg in "${pkgs[@]}"; do
  grep -q "^$pkg " "$FAKE_DIR/versions" || exit 100
done
for pkg in "${pkgs[@]}"; do
  ver=$(awk -v p="$pkg" '$1 == p { print $2 }' "$FAKE_DIR/versions")
  body="source package $pkg $ver"
  case " $* " in
    *" --print-uris "*)
      printf "'http://mirror/%s_%s.dsc' %s_%s.dsc 10 SHA256:%s\n" "$pkg" "$ver" "$pkg" "$ver" \
        "$(printf '%s' "$body" | sha256sum | cut -c1-64)" ;;
    *" --download-only "*)
      [ "$FAKE_TORN" = "$pkg" ] && body="torn"
      printf '%s' "$body" > "${pkg}_${ver}.dsc" ;;
  esac
done)sh");
        // Unpacking succeeds but only makes the folder named by the last argument, which stays
        // empty.
        Tool("dpkg-source", R"sh(mkdir -p "${@: -1}")sh");
        Tool("dpkg-query", R"sh(echo "1.0-fake")sh");
        // The version questions are answered, since the key depends on the compiler, while any
        // real compile fails. A full run therefore gets through the downloads and then breaks in
        // the build.
        Tool("emcc", R"sh(
case "$1" in
  --version) echo "emcc $FAKE_EMCC" ;;
  -v) echo "clang version 14" ;;
  *) echo "emcc stand-in: no compiling here" >&2; exit 1 ;;
esac)sh");
        // These fail whenever they are called, so a build cannot succeed by way of a tool
        // installed on the machine.
        for (const char* t : {"emcmake", "emconfigure", "emmake", "emar", "perl", "tclsh", "cmake", "ninja",
                              "pkg-config", "node", "openssl"})
            Tool(t, "echo \"$0 stand-in\" >&2; exit 1");
    }
    void TearDown() override { fs::remove_all(dir_); }

    void Tool(const std::string& name, const std::string& body) {
        const fs::path p = bin_ / name;
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before it is made executable and run.
        std::ofstream(p) << "#!/usr/bin/env bash\n" << body << "\n";
        fs::permissions(p, fs::perms::owner_all);
    }
    void WriteVersions(const std::map<std::string, std::string>& packages) {
        std::ofstream f(dir_ / "versions");
        for (const auto& [p, v] : packages) f << p << " " << v << "\n";
    }
    Outcome Script(const std::string& args, const std::string& env = "") {
        // The test's own env comes after the defaults, and env lets the later assignment win:
        // FAKE_EMCC=3.1.7 replaces the 3.1.6 before it. The script works in dir_, which is where
        // out and err end up.
        const std::string cmd = "cd " + dir_.string() + " && env PATH=" + bin_.string() +
                                ":\"$PATH\" FAKE_DIR=" + dir_.string() + " ZELVINT_WEB_CACHE=" + cache_.string() +
                                " FAKE_EMCC=3.1.6 JOBS=2 " + env + " bash " + script_.string() + " " + args +
                                " > out 2> err";
        const int status = std::system(cmd.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, engine::ReadFileBytes(dir_ / "out").value_or(""),
                engine::ReadFileBytes(dir_ / "err").value_or("")};
    }
    std::string Key(const std::string& env = "") {
        Outcome r = Script("--print-key", env);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // The key is the first line of the output; the lines after it list what went into it.
        return r.out.substr(0, r.out.find('\n'));
    }
    // What is in the cache folder besides logs, downloaded sources and lock files.
    std::vector<std::string> Entries() const {
        std::vector<std::string> out;
        std::error_code ec;
        // With an error code, a cache folder that does not exist gives an empty walk instead of an
        // exception, so a run that created nothing counts as no entries.
        for (const auto& e : fs::directory_iterator(cache_, ec)) {
            const std::string n = e.path().filename().string();
            if (n != "logs" && n != "sources" && n.rfind(".lock-", 0) != 0) out.push_back(n);
        }
        return out;
    }

    // Members are initialised in the order they are declared, so dir_ has to stay above bin_ and
    // cache_, which are built from it.
    const fs::path dir_ = testsupport::TestTempPath("zelvint_web_deps");
    const fs::path bin_ = dir_ / "bin";
    const fs::path cache_ = dir_ / "cache";
    const fs::path script_ = fs::path(ZELVINT_TEST_DIR).parent_path() / "scripts" / "web-deps";
};

TEST_F(WebDepsTest, TheKeyChangesWithASourceVersionOrTheCompilerAndOnlyThen) {
    const std::string key = Key();
    ASSERT_EQ(key.size(), 16u);
    EXPECT_EQ(Key(), key) << "the same inputs give the same key";
    Outcome listed = Script("--print-key");
    EXPECT_NE(listed.out.find("libsdl2 libsdl2_2.26.5+dfsg-1 SHA256:"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("recipe "), std::string::npos);

    EXPECT_NE(Key("FAKE_EMCC=3.1.7"), key) << "another emcc";
    for (const char* pkg : {"libsdl2", "openssl", "libsdl2-image"}) {
        // Each round starts from the original list, so one package alone differs and a key that
        // ignored it would be noticed.
        auto changed = kPackages;
        changed[pkg] += "+deb12u1";
        WriteVersions(changed);
        EXPECT_NE(Key(), key) << pkg << " at another version";
    }
    WriteVersions(kPackages);
    // With the old versions back the old key returns: it depends on the present inputs and not on
    // earlier runs.
    EXPECT_EQ(Key(), key);
    EXPECT_TRUE(Entries().empty()) << "--print-key builds nothing";
}

TEST_F(WebDepsTest, AFailedBuildLeavesItsLogsAndNoCacheEntry) {
    const std::string key = Key();
    Outcome r = Script("");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.out.empty()) << "no prefix is printed: " << r.out;
    EXPECT_NE(r.err.find("FAILED "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("not cached"), std::string::npos) << r.err;
    EXPECT_TRUE(Entries().empty()) << "neither the key's folder nor a build folder is left";
    EXPECT_TRUE(fs::is_directory(cache_ / "logs" / key));
    // The downloads were whole, so they are kept for the next try.
    EXPECT_TRUE(fs::exists(cache_ / "sources" / "libsdl2_2.26.5+dfsg-1" / ".complete"));
}

TEST_F(WebDepsTest, ADownloadThatIsNotTheListedPackageIsNotKept) {
    Outcome r = Script("", "FAKE_TORN=libsdl2");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("FAILED to download libsdl2_2.26.5+dfsg-1.dsc"), std::string::npos) << r.err;
    // The file says "torn", so its hash differs from the listed one. The folder under its final
    // name must not appear, as a later run could take it for a good download.
    EXPECT_FALSE(fs::exists(cache_ / "sources" / "libsdl2_2.26.5+dfsg-1"));
    // A search from position 0 only finds the prefix, so this checks that no folder beginning with
    // .fetch is left behind.
    for (const auto& e : fs::directory_iterator(cache_ / "sources"))
        EXPECT_EQ(e.path().filename().string().rfind(".fetch", 0), std::string::npos) << e.path();
    EXPECT_TRUE(Entries().empty());
}

TEST_F(WebDepsTest, WithoutTheSourceEntriesItSaysWhatToRun) {
    auto missing = kPackages;
    // One missing package makes apt-get refuse the whole list without naming any, yet the script's
    // message has to name harfbuzz.
    missing.erase("harfbuzz");
    WriteVersions(missing);
    Outcome r = Script("");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("no source package harfbuzz: run scripts/bootstrap web"), std::string::npos) << r.err;
    // The packages are looked up before the cache folder is created, so this failure leaves no
    // trace on disk.
    EXPECT_FALSE(fs::exists(cache_));
}

}  // namespace
