#include "encode/encoding_choices.h"

#include <utility>

#include "base/text.h"

namespace tw {

std::optional<EncoderType> ParseEncoderType(const std::string &text)
{
    static const std::pair<const char *, EncoderType> types[] = {{"VCD", EncoderType::VCD},
                                                                 {"XVCD", EncoderType::XVCD},
                                                                 {"SVCD", EncoderType::SVCD},
                                                                 {"XSVCD", EncoderType::XSVCD},
                                                                 {"DVD", EncoderType::DVD}};
    const std::string t = trimBlanks(text);
    for (const auto &[name, type] : types)
        if (t == name)
            return type;
    return std::nullopt;
}

VideoFormat ParseVideoFormat(const std::string &text)
{
    const std::string t = trimBlanks(text);
    if (t == "PAL")
        return VideoFormat::PAL;
    if (t == "NTSC")
        return VideoFormat::NTSC;
    return VideoFormat::Other;
}

} // namespace tw
