// Temporary folders for tests, and the store every test of a binary uses.
#pragma once

#include <string>

// A new, empty folder of its own under $TMPDIR (/tmp when TMPDIR is unset
// or empty), removed with everything in it when the holder goes (by the
// process that made it, never by a forked child). A folder that cannot be
// made ends the test binary with a message: no test works in the temp
// folder itself.
class TempFolder {
public:
    explicit TempFolder(const char *prefix = "mebirako-test");
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    const std::string &path() const { return path_; }
    // The path of name inside the folder.
    std::string File(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
    int owner_;
};

// The calendar store of this test binary: pim.vol in a folder of its own,
// named as MEBIRAKO_STORE before any test runs (the layer reads the path
// once), so that no test ever opens the user's store; the folder is the
// binary's XDG_RUNTIME_DIR and holds its XDG_DATA_HOME and XDG_CONFIG_HOME
// as well. Removed at exit.
const std::string &TestStorePath(void);
// The folder TestStorePath lies in.
const std::string &TestStoreFolder(void);
