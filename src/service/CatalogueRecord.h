#pragma once
// Shared shape of the catalogue records: every field is the text the backend sent for its JSON
// key, or none when the key was missing or its value was not a JSON string.
//
// Records are made by the catalogue service on the HTTP thread and handed to the caller's
// callback (on the main thread in the app, through the main-thread queue); a poller that sees
// the completion flag (acquire) sees them whole. Nothing changes a record after that.

#include <optional>
#include <string>

namespace vr360 {

// A field that is none is not the same as an empty text.
using DtoField = std::optional<std::string>;

namespace detail {
// Appends one Description line: the label, then the field's text (nothing when it is none).
inline void AppendDescriptionLine(std::string& out, const char* name, const DtoField& value, bool first) {
    if (!first) out += '\n';
    out += ' ';
    out += name;
    out += " :";
    if (value) out += *value;
}
}  // namespace detail

}  // namespace vr360

// Declares a private field `field` with the read-write property `Property` / `SetProperty`.
#define VR360_DTO_PROPERTY(Property, field)                                 \
public:                                                                     \
    const ::vr360::DtoField& Property() const { return field; }             \
    void Set##Property(::vr360::DtoField value) { field = std::move(value); } \
                                                                            \
private:                                                                    \
    ::vr360::DtoField field;
