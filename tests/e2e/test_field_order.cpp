// SPDX-License-Identifier: GPL-3.0-or-later
// How the pictures of a Video CD are marked, from sources coded every way a DVD codes them: an
// interlaced source keeps its field order, a progressive one is coded as progressive frames
// (with its field order where its sequence is not progressive), on SVCD (MPEG-2, which carries
// the marks) and on VCD (MPEG-1, whose pictures are all progressive frames).
#include <gtest/gtest.h>

#include "e2e_support.h"

#include <map>

using namespace e2e;

namespace {

struct AppCopy {
    fs::path dir = copyApp("fields");
    ~AppCopy() { fs::remove_all(dir.parent_path()); }
};

const fs::path &app()
{
    static const AppCopy a;
    return a.dir;
}

// What ffprobe says of the video: the stream's field order and the count of each distinct
// "interlaced_frame,top_field_first,repeat_pict" of its pictures.
struct Fields {
    std::string order;
    std::map<std::string, int> pictures;
};

Fields fieldsOf(const fs::path &mpg)
{
    Fields f;
    f.order = run("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=field_order", "-of",
                              "csv=p=0", q(mpg)});
    while (!f.order.empty() && (f.order.back() == '\n' || f.order.back() == ','))
        f.order.pop_back();
    std::istringstream in(
        run("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                        "frame=interlaced_frame,top_field_first,repeat_pict", "-of", "csv=p=0", q(mpg)}));
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && line.back() == ',')
            line.pop_back();
        if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])))
            ++f.pictures[line];
    }
    return f;
}

} // namespace

TEST(FieldOrder, InterlacedSourcesKeepTheirFieldOrderProgressiveOnesStayProgressive)
{
    const fs::path base = testenv::freshDir("field-order");
    struct Case {
        std::string disc, chain, type;
        std::string order;   // ffprobe's field_order of the stream
        std::string picture; // interlaced_frame,top_field_first,repeat_pict of every picture
        int pictures;
        std::string video;
    } cases[] = {
        // SVCD: the marks follow the source
        {"fields", "1", "SVCD", "tt", "1,1,0", 100, "mpeg2video,480,576,25/1"},
        {"fields", "2", "SVCD", "bb", "1,0,0", 100, "mpeg2video,480,576,25/1"},
        {"fields", "3", "SVCD", "progressive", "0,1,0", 100, "mpeg2video,480,576,25/1"},
        {"pal169", "2", "SVCD", "progressive", "0,0,0", 200, "mpeg2video,480,576,25/1"},
        {"ntsc43", "1", "XSVCD", "progressive", "0,0,0", 360, "mpeg2video,480,480,30000/1001"},
        // VCD: MPEG-1 pictures are progressive frames, whatever the source
        {"fields", "1", "VCD", "progressive", "0,0,0", 100, "mpeg1video,352,288,25/1"},
        {"fields", "2", "XVCD", "progressive", "0,0,0", 100, "mpeg1video,352,288,25/1"},
    };
    for (const auto &c : cases) {
        const std::string name = c.disc + "-" + c.chain + "-" + c.type;
        SCOPED_TRACE(name);
        const fs::path out = base / name;
        fs::create_directories(out);
        const auto r = cli(app(), from(c.disc) << "--chain" << QString::fromStdString(c.chain) << "--type"
                                               << QString::fromStdString(c.type) << "--folder" << q(out) << "--name"
                                               << "F");
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        const fs::path mpg = out / "F.mpg";
        EXPECT_EQ(videoOf(mpg), c.video);
        const Fields f = fieldsOf(mpg);
        if (c.type.find("SVCD") != std::string::npos) {
            EXPECT_EQ(f.order, c.order);
        }
        EXPECT_EQ(f.pictures, (std::map<std::string, int>{{c.picture, c.pictures}}));
    }
    fs::remove_all(base);
}
