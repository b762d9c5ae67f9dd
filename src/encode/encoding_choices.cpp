// SPDX-License-Identifier: GPL-3.0-or-later
#include "encode/encoding_choices.h"

#include "base/text.h"

namespace tw {

const ChoiceList<EncoderType> &EncoderTypeChoices()
{
    // Each list is a function-local static, built once on the first call and shared by every later
    // caller.
    static const ChoiceList<EncoderType> list = {{EncoderType::VCD, "VCD"},
                                                 {EncoderType::XVCD, "XVCD"},
                                                 {EncoderType::SVCD, "SVCD"},
                                                 {EncoderType::XSVCD, "XSVCD"},
                                                 {EncoderType::DVD, "DVD"}};
    return list;
}

std::optional<EncoderType> ParseEncoderType(const std::string &text)
{
    return ChoiceOf(EncoderTypeChoices(), trimBlanks(text));
}

// DVD is not extended here, so only XVCD and XSVCD take the fill-the-CDs path.
bool IsExtendedType(EncoderType type)
{
    return type == EncoderType::XVCD || type == EncoderType::XSVCD;
}

const ChoiceList<VideoFormat> &VideoFormatChoices()
{
    static const ChoiceList<VideoFormat> list = {{VideoFormat::PAL, "PAL"}, {VideoFormat::NTSC, "NTSC"}};
    return list;
}

VideoFormat ParseVideoFormat(const std::string &text)
{
    // An unknown text does not fail; it maps to VideoFormat::Other, unlike ParseEncoderType, which
    // returns none.
    return ChoiceOf(VideoFormatChoices(), trimBlanks(text)).value_or(VideoFormat::Other);
}

const ChoiceList<CdSize> &CdSizeChoices()
{
    static const ChoiceList<CdSize> list = {
        {CdSize::Min74, "74min 650MB CD-R"}, {CdSize::Min80, "80min 700MB CD-R"}, {CdSize::Min99, "99min 870MB CD-R"}};
    return list;
}

const ChoiceList<FileSplit> &FileSplitChoices()
{
    // The three entries after "No Split" use the same texts as CdSizeChoices, in the same order.
    static const ChoiceList<FileSplit> list = {{FileSplit::None, "No Split (1 File Output)"},
                                               {FileSplit::Min74, "74min 650MB CD-R"},
                                               {FileSplit::Min80, "80min 700MB CD-R"},
                                               {FileSplit::Min99, "99min 870MB CD-R"}};
    return list;
}

} // namespace tw
