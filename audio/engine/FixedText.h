#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace qo::audio
{

/**
    A text of at most `Capacity` characters held inside the object, so that
    records carrying it stay trivially copyable and the rendering side never
    touches the heap to keep, compare or hand out a text. Texts longer than
    the capacity are refused by `assign`, never cut: a cut key or name could
    name something else.
*/
template <std::size_t Capacity> class FixedText
{
public:
    static constexpr std::size_t capacity = Capacity;

    /** False (and the text left empty) when `text` is longer than the capacity. */
    bool assign (std::string_view text) noexcept
    {
        if (text.size() > capacity)
        {
            clear();
            return false;
        }

        std::copy (text.begin(), text.end(), characters.begin());
        std::fill (characters.begin() + static_cast<std::ptrdiff_t> (text.size()), characters.end(), '\0');
        length = static_cast<Length> (text.size());
        return true;
    }

    void clear() noexcept
    {
        characters.fill ('\0');
        length = 0;
    }

    std::string_view view() const noexcept { return {characters.data(), static_cast<std::size_t> (length)}; }
    bool empty() const noexcept { return length == 0; }

    bool operator== (std::string_view other) const noexcept { return view() == other; }

private:
    using Length = std::conditional_t<(Capacity <= 255), std::uint8_t, std::uint16_t>;
    static_assert (Capacity <= 65535);

    std::array<char, capacity + 1> characters{};
    Length length = 0;
};

} // namespace qo::audio
