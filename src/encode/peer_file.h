// Files that other programs read (the batch list, the cell times file, the VCDImager
// descriptions): written whole or not at all, under a name found without regard to case.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace tw {

// The path of `name` inside `folder`: an existing entry whose name equals `name` without
// regard to letter case when there is one (so writing replaces it), else folder/name.
std::string pathInFolderCaseBlind(const std::string &folder, const std::string &name);

// The same lookup for a full path: its last component is looked up in its folder.
std::string pathCaseBlind(const std::string &path);

// Writes `bytes` to `path` through a temporary file in the same folder that is then renamed
// over the target: readers see the old file or the complete new one, never a part. Returns
// false (and the reason in `error`) when the file could not be written; nothing is left
// behind then.
bool writePeerFile(const std::string &path, const std::string &bytes, std::string &error);

// Reads a whole file; false when it cannot be opened.
bool readWholeFile(const std::string &path, std::string &bytes);

// num / den rounded to a whole number, a half going to the even neighbour (den > 0).
int64_t divRoundHalfEven(int64_t num, int64_t den);

// Text with leading and trailing blanks (spaces) removed.
std::string trimBlanks(const std::string &s);

// A whole number written with digits only (blanks around it trimmed), or none.
std::optional<long long> wholeNumber(const std::string &text);

} // namespace tw
