#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>

namespace qo::domain
{

/**
    An immutable text that its copies share: copying one copies a pointer, so
    a document holding large texts (a plug-in's saved state runs to megabytes)
    copies cheaply, for undo snapshots and for the engine's mix records alike.
    Assigning replaces the text; nothing ever changes a text in place, so a
    copy never sees another's change. Reads go through `const std::string&`.

    A plain value; copies may live on different threads as long as each
    SharedText object is used by one thread at a time.
*/
class SharedText
{
public:
    SharedText() = default;
    SharedText (std::string text);
    SharedText (const char* text);
    SharedText (std::nullptr_t) = delete;

    SharedText& operator= (std::string text);
    SharedText& operator= (const char* text);

    const std::string& str() const noexcept;
    operator const std::string&() const noexcept { return str(); }

    bool empty() const noexcept { return str().empty(); }
    std::size_t size() const noexcept { return str().size(); }
    /** Empty, without allocating. */
    void clear() noexcept { text.reset(); }

    /** The text object itself (null while empty), for telling shared copies apart. */
    const std::shared_ptr<const std::string>& shared() const noexcept { return text; }

    /** The same text object (not only equal contents). */
    bool sharesWith (const SharedText& other) const noexcept { return text == other.text; }

    friend bool operator== (const SharedText& a, const SharedText& b) noexcept
    {
        return a.text == b.text || a.str() == b.str();
    }
    friend bool operator== (const SharedText& a, const std::string& b) noexcept { return a.str() == b; }
    friend bool operator== (const SharedText& a, const char* b) noexcept { return a.str() == b; }

private:
    std::shared_ptr<const std::string> text;
};

std::ostream& operator<< (std::ostream& stream, const SharedText& text);

} // namespace qo::domain
