#include "domain/PadTrackId.h"

#include <optional>
#include <string_view>

namespace qo::domain
{
namespace
{
    constexpr std::string_view prefix = "pad-track-";

    /** Decimal digits only, non-empty, never above 65535 while reading. */
    std::optional<std::uint16_t> parseNumber (std::string_view digits) noexcept
    {
        if (digits.empty())
            return std::nullopt;

        std::uint32_t value = 0;
        for (const char c : digits)
        {
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + static_cast<std::uint32_t> (c - '0');
            if (value > 65535)
                return std::nullopt;
        }
        return static_cast<std::uint16_t> (value);
    }
} // namespace

PadTrackId::PadTrackId (std::string text)
    : text_ (std::move (text))
{
    const std::string_view view (text_);
    if (view.size() < prefix.size() || view.substr (0, prefix.size()) != prefix)
        return;

    const auto rest = view.substr (prefix.size());
    const auto dash = rest.find ('-');
    if (dash == std::string_view::npos)
        return;

    const auto group = parseNumber (rest.substr (0, dash));
    const auto pad = parseNumber (rest.substr (dash + 1));
    if (! group || ! pad || *group == 0 || *pad == 0)
        return;

    group_ = *group;
    pad_ = *pad;
}

PadTrackId PadTrackId::fromGroupAndPad (std::uint16_t group, std::uint16_t pad)
{
    PadTrackId id;
    id.text_ = std::string (prefix) + std::to_string (group) + "-" + std::to_string (pad);
    id.group_ = group;
    id.pad_ = pad;
    return id;
}

int PadTrackId::toGlobalPadIndex() const noexcept
{
    // Same rule as the sequencer's pad addresses (group byte < 8, pad byte < 16),
    // computed here because the domain layer sits below the sequencer. The
    // numbers are compared whole, so group 257 cannot alias group 1 through a byte.
    constexpr int groups = 8;
    constexpr int padsPerGroup = 16;
    if (group_ == 0 || pad_ == 0 || group_ > groups || pad_ > padsPerGroup)
        return -1;
    return (group_ - 1) * padsPerGroup + (pad_ - 1);
}

} // namespace qo::domain
