#pragma once

#include <cstdint>
#include <string_view>

/*
    A bound on the memory a JSON document read from outside can make JUCE's
    reader allocate. The reader builds a tree of every value: a real project
    document (about 17 bytes per value) takes two to three times its size,
    but a text of nothing but tiny values ("[[],[],...]") takes up to forty
    times: a hostile file within the document size limit could make a load
    allocate many gigabytes. One scan without allocation estimates the tree
    first; a document whose estimate passes a fixed multiple of its size
    (and a floor every ordinary document stays under) is refused, so no file
    costs more than a real project of its size. Pure functions; any thread.
*/
namespace qo::project
{

/** Bytes JUCE's tree of the text takes, roughly and on the high side: containers, values
    and the bytes of strings. */
std::uint64_t estimatedJsonTreeBytes (std::string_view text) noexcept;

/** The multiple of its size a document's estimated tree may reach. */
inline constexpr std::uint64_t maxJsonTreeBytesPerDocumentByte = 8;

/** Trees estimated under this are always allowed (small documents of any shape). */
inline constexpr std::uint64_t jsonTreeBytesAlwaysAllowed = 64ull * 1024 * 1024;

/** True when the estimated tree stays under `floorBytes` or within the allowed multiple of
    the text's size. */
bool jsonTreeIsBounded (std::string_view text, std::uint64_t floorBytes = jsonTreeBytesAlwaysAllowed) noexcept;

} // namespace qo::project
