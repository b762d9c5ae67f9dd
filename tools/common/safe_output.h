// SPDX-License-Identifier: GPL-3.0-or-later
// Output files that no one else can redirect. An output is written where no other process can
// reach it and takes its final name only when it is complete: a link or a file planted at any
// name in the output folder is replaced, never written through.
//
// The file is made in the folder of its final name: without a name (O_TMPFILE) where the file
// system allows, else under a name no one can predict, ".<final name>.<12 random letters and
// digits>.part" (created with O_CREAT|O_EXCL|O_NOFOLLOW). A file without a name leaves nothing
// behind, however the process ends; a named one is removed when the object goes, and when the
// process is ended by SIGTERM, SIGINT, SIGHUP or SIGPIPE (unless the program handles that signal
// itself and unwinds). A private folder for another program's outputs is made under the same
// kind of name (mode 0700).
#pragma once
#include <cstddef>
#include <filesystem>
#include <string>

namespace tw {

class SafeOutput {
public:
    // How create() makes the file: Unnamed where the file system allows (falling back on Named),
    // or Named always.
    enum class Kind { Unnamed, Named };

    SafeOutput() = default;
    SafeOutput(const SafeOutput &) = delete;
    SafeOutput &operator=(const SafeOutput &) = delete;
    SafeOutput(SafeOutput &&other) noexcept;
    SafeOutput &operator=(SafeOutput &&other) noexcept;
    // Removes the file unless it was committed.
    ~SafeOutput();

    // Makes the file for `finalPath` (mode 0644 less the umask), open for writing. False with
    // `error` when the folder does not exist or cannot be written.
    bool create(const std::filesystem::path &finalPath, std::string &error, Kind kind = Kind::Unnamed);

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    const std::filesystem::path &finalPath() const { return final_; }
    // A path that opens the file being written, for a writer that wants a path (FFmpeg's): the
    // temporary name, or /proc/self/fd/<n> for a file without a name. Empty before create().
    std::string writePath() const;
    // The temporary name; empty for a file without one.
    const std::filesystem::path &temporaryPath() const { return temp_; }

    // Writes all `n` bytes (retrying short writes); false with `error` naming the final path.
    bool write(const void *data, size_t n, std::string &error);

    // Gives the file its final name and closes it. A file or a symbolic link of that name is
    // replaced (a link is never followed); a folder of that name is an error. With
    // `removeOldFirst` an older file of that name is removed before the new one is named
    // rather than replaced by the rename (see vStrip: ext4 writes a file out at once when it is
    // renamed over another). A late write error reported by the close removes the file again.
    bool commit(std::string &error, bool removeOldFirst = false);
    // Closes and removes the file (nothing when it was committed).
    void abandon();

private:
    void closeFd();

    std::filesystem::path final_, temp_;
    int fd_ = -1;
    int slot_ = -1; // the named file's entry in the list removed on a signal
    bool committed_ = false;
};

// The temporary name for `finalName` (a file name without folder): ".<finalName>.<12 random
// letters and digits>.part", with `finalName` cut short where the whole would pass `nameMax`
// bytes.
std::string TemporaryNameFor(const std::string &finalName, size_t nameMax = 255);

// True when `candidate` (a file name) is a temporary name made by TemporaryNameFor for
// `finalName`, compared byte for byte (the caller folds letter case, if it wants to).
bool IsTemporaryNameOf(const std::string &candidate, const std::string &finalName);

// Makes a private folder (mode 0700) beside `finalPath`, named as TemporaryNameFor names a
// file, for a program that writes its outputs by path; the caller renames them into place and
// removes the folder. Returns an empty path with `error` when it cannot.
std::filesystem::path MakePrivateFolderFor(const std::filesystem::path &finalPath, std::string &error);

} // namespace tw
