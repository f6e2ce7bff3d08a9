/*
 * Pins down which byte strings count as UTF-8 and how names fold to one case. Both tests walk a
 * table and share no state. Non-ASCII test data is written as byte escapes, so the expected bytes
 * do not depend on how the source is encoded.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/storage/EntryNames.h"

namespace vr360 {
namespace {

TEST(EntryNamesTest, OnlyWellFormedUtf8IsValid) {
    // Some literals are split, as in "a\x80" "b", because a hex escape would take the b as a
    // further digit. C0 AF would decode to 2F, a slash, in two bytes where one is enough.
    const struct {
        const char* label;
        std::string text;
        bool valid;
    } cases[] = {
        {"ascii", "photos/01.jpg", true},
        {"two, three and four bytes", "caf\xC3\xA9/\xE9\x9F\xB3\xE6\xA5\xBD/\xF0\x9F\x8E\xB5.mp3", true},
        {"empty", "", true},
        {"a Latin-1 byte", "caf\xE9.jpg", false},
        {"lone continuation byte", "a\x80" "b", false},
        {"overlong slash", "a\xC0\xAF" "b", false},
        {"overlong three bytes", "\xE0\x80\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"cut short", "\xE3\x81", false},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EntryNames::IsValidUtf8(c.text), c.valid) << c.label;
    }
}

TEST(EntryNamesTest, FoldCaseMakesNamesThatDifferOnlyInCaseEqual) {
    const struct {
        std::string upper;
        std::string lower;
    } pairs[] = {
        {"Photos/IMG_01.JPG", "photos/img_01.jpg"},
        {"\xC3\x80\xC3\x89\xC3\x9E", "\xC3\xA0\xC3\xA9\xC3\xBE"},              // ÀÉÞ
        {"\xC5\xBD\xC4\x8C", "\xC5\xBE\xC4\x8D"},                              // ŽČ
        {"\xC5\xB8", "\xC3\xBF"},                                              // Ÿ
        {"\xD0\xA4\xD0\x9E\xD0\xA2\xD0\x9E", "\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE"},  // ФОТО
        {"\xD0\x81", "\xD1\x91"},                                              // Ё
        {"\xCE\xA3\xCE\x9F\xCE\xA6", "\xCF\x83\xCE\xBF\xCF\x86"},              // ΣΟΦ
    };
    for (const auto& p : pairs) {
        EXPECT_EQ(EntryNames::FoldCase(p.upper), p.lower) << p.upper;
        // Folding a folded name must change nothing, or two folded names could not be compared
        // reliably.
        EXPECT_EQ(EntryNames::FoldCase(p.lower), p.lower) << p.lower;
    }
    // Characters without case, and the multiplication sign between the Latin-1 capitals, stay.
    for (const std::string same : {"\xE9\x9F\xB3\xE6\xA5\xBD", "\xC3\x97", "1_2-3.txt"}) {
        // Adding 20 hex, which folds the Latin-1 capitals, would turn U+00D7 into U+00F7, the
        // division sign.
        EXPECT_EQ(EntryNames::FoldCase(same), same);
    }
}

}  // namespace
}  // namespace vr360
