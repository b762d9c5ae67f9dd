// SPDX-License-Identifier: GPL-3.0-or-later
// The VCDImager description of a menu disc: several titles on one Video CD or Super Video CD,
// each title a track of its own with its chapters as entry points, and a menu, a still picture
// (one segment item) with a selection list whose number keys 1..N start the titles.
//
// The playback control, in the order vcdxbuild numbers its lists (list 1 is where playback
// starts):
//   - "Menu": the still, shown until a key is pressed (wait -1, no timeout). Keys 1..N start
//     title 1..N, the default key (Play/Enter) starts title 1, Return leaves to the end list.
//   - one selection list per chapter of every title, "Selection-<tttt>-<kkk>", playing the title
//     from that chapter on: Previous and Next step through the chapters of all titles in order
//     (before the first and after the last lies the menu), Return goes to the menu, and when the
//     title has played to its end the timeout leads back to the menu.
//   - "Selection-end", the end list.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "encode/encoding_choices.h"

namespace tw {

class Platform;

// Titles on one menu disc: the keys 1 to 9 and the three-by-three picture of the menu.
inline constexpr int kMenuDiscMaxTitles = 9;

// A chapter closer than this to the start of its title, to the chapter before it or to the
// title's end is no entry point (vcdxbuild refuses two entries in one sector and entries past
// the end of the stream, whose length may fall a little short of the title's).
inline constexpr long long kMenuEntryGapMs = 1000;

struct MenuDiscTitle {
    std::string mpegFile;  // the title's MPEG file, as the src to write
    double seconds = 0;    // the title's length
    std::string cellTimes; // its cell times file's contents (chapter starts as frame numbers)
};

struct MenuDiscInput {
    VideoFormat format = VideoFormat::Other;
    std::optional<EncoderType> type; // VCD, XVCD, SVCD or XSVCD
    std::string encodingText;        // the encoding type's text (the message quotes it trimmed)
    std::string stillFile;           // the menu still, as the src to write
    std::vector<MenuDiscTitle> titles;
};

struct MenuDiscText {
    bool ok = false;
    std::string text;  // the description, CR LF line ends
    std::string error; // why none can be written, or ""
};

// The description's bytes; none when a value is not valid (unknown video format or encoding
// type, no title or more than kMenuDiscMaxTitles, a title without a length, a cell time that is
// not a frame number).
MenuDiscText menuDiscXmlText(const MenuDiscInput &in);

// The chapter starts of one title that become its entry points, in milliseconds from its start.
std::vector<long long> menuEntryPoints(const std::vector<long long> &chapterMs, double titleSeconds);

// What the description is made from: the files on the disc and the title's own values.
struct MenuDiscTitleFiles {
    std::string mpegPath;      // the title's MPEG file
    double seconds = 0;        // its length
    std::string cellTimesPath; // its cell times file (may be empty: no chapters)
};

struct MenuDiscFiles {
    VideoFormat format = VideoFormat::Other;
    std::optional<EncoderType> type;
    std::string encodingText;
    std::string xmlPath;   // the description to write, in the folder of the other files
    std::string stillPath; // the menu still
    std::vector<MenuDiscTitleFiles> titles;
};

struct MenuDiscResult {
    bool ok = false;
    std::string error; // why nothing was written, or ""
    // The links made for files whose paths hold bytes beyond ASCII (".tarnwick-menu-still.mpg",
    // ".tarnwick-menu-<i>.mpg" beside them, see vcd_xml_pieces.h); the caller removes them after
    // the image is built.
    std::vector<std::string> links;
};

// Reads the cell times files and writes the description at xmlPath (whole or not at all).
MenuDiscResult writeMenuDiscXml(Platform &platform, const MenuDiscFiles &files);

} // namespace tw
