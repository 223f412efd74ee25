#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

/*
    The arrangement's walk from an id to the item holding it, written once
    for every list (pad clips, blocks, phrases, audio assets, lanes and
    clips, MIDI clips). `idOf` is anything `std::invoke` takes: a lambda or a
    pointer to the id member. The first item in list order wins, also for a
    loaded list that repeats an id. Message thread, like the arrangement.
*/
namespace qo::sequencer
{

template <typename Item, typename IdOf>
const Item* findById (const std::vector<Item>& items, std::uint64_t id, IdOf idOf) noexcept
{
    for (const auto& item : items)
        if (std::invoke (idOf, item) == id)
            return &item;

    return nullptr;
}

template <typename Item, typename IdOf> Item* findById (std::vector<Item>& items, std::uint64_t id, IdOf idOf) noexcept
{
    return const_cast<Item*> (findById (std::as_const (items), id, idOf));
}

} // namespace qo::sequencer
