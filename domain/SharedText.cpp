/*
 * Builds and replaces the shared text under one rule: empty content is stored as a null pointer,
 * never as an allocated empty string. The C-string overloads turn null into empty first, and str()
 * maps the null pointer to one static empty string, so readers get a valid reference either way.
 */
#include "domain/SharedText.h"

#include <ostream>

namespace qo::domain
{

SharedText::SharedText (std::string value)
    : text (value.empty() ? nullptr : std::make_shared<const std::string> (std::move (value)))
{
}

SharedText::SharedText (const char* value)
    : SharedText (std::string (value != nullptr ? value : ""))
{
}

SharedText& SharedText::operator= (std::string value)
{
    text = value.empty() ? nullptr : std::make_shared<const std::string> (std::move (value));
    return *this;
}

SharedText& SharedText::operator= (const char* value)
{
    return *this = std::string (value != nullptr ? value : "");
}

const std::string& SharedText::str() const noexcept
{
    static const std::string none;
    return text != nullptr ? *text : none;
}

std::ostream& operator<< (std::ostream& stream, const SharedText& value)
{
    return stream << value.str();
}

} // namespace qo::domain
