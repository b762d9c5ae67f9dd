// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces every VCDImager description is made of, shared by the one-film descriptions
// (vcd_imager_xml.h) and the menu disc (menu_disc_xml.h): numbers and times as the descriptions
// write them, the chapter times of a cell times file, the opening lines, the selection lists,
// and the ASCII names vcdxbuild needs for its sources.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace tw::vcdxml {

// n with leading zeros to at least `width` digits.
std::string padded(long long n, int width);

// Milliseconds as seconds with a decimal point, without trailing zeros (1200, 754.12, 12.5).
std::string secondsText(long long ms);

// Chapter times in milliseconds from the cell times file's frame numbers: frames / frame rate,
// rounded to three decimals, in file order, empty lines skipped. False, with the message in
// `error`, at a line that is no frame number.
bool chapterTimes(const std::string &cellTimes, bool ntsc, std::vector<long long> &chapters, std::string &error);

// Appends a line with the description's CR LF line end.
void addLine(std::string &x, const std::string &line);

// What a description opens with, up to its items: the XML and DOCTYPE lines, the comments, the
// videocd element of the class (VCD 2.0 or SVCD 1.0), the info and the primary volume
// descriptor. With `emptySegmentFolder`, a file system with an empty SEGMENT folder follows
// (a disc with segment items gets that folder from vcdxbuild, which refuses a second one).
void addHead(std::string &x, bool vcd, long long volume, long long count, bool emptySegmentFolder);

// One selection list of the playback control. Empty references are left out.
struct SelectionList {
    std::string id;
    std::optional<int> bsn; // the number of the first selection key
    std::string prev, next, ret, deflt, timeout;
    long long wait = 0; // seconds the play item stays after it has played; -1 for ever
    int loop = 1;
    std::string playItem;
    std::vector<std::string> selects; // the lists the number keys bsn, bsn + 1, ... lead to
};
void addSelection(std::string &x, const SelectionList &s);

// The src to write for an MPEG file. vcdxbuild cannot open a source path with bytes beyond ASCII
// (it re-encodes the UTF-8 of the description as if it were Latin-1): such a file is named
// through a link `linkName` beside it, relative to the description's folder, where vcdxbuild
// runs; the link is added to `links`. False, with the message in `error`, when the link cannot
// be made.
bool asciiSource(const std::string &path, const std::string &linkName, std::string &src,
                 std::vector<std::string> &links, std::string &error);

// Removes every file named and empties the list.
void removeAll(std::vector<std::string> &paths);

} // namespace tw::vcdxml
