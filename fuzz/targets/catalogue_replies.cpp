// The catalogue service's reply readers on any body: the channel list, the content list and
// the token reply. Besides the sanitizers, checks that a full list holds one record per
// element, that records come in display order, and that a token is the reply's own text.

#include <cstdint>
#include <optional>

#include "FuzzSupport.h"
#include "service/CatalogueReplies.h"

namespace {

using namespace vr360;

// Works out the display order separately from the reader under test. Only an optional minus sign
// followed by digits, within 32 bits, counts as a number: "-5" and "007" do, while "+5", " 5",
// "5x" and an empty field give none.
std::optional<std::int32_t> Order(const DtoField& text) {
    if (!text || text->empty()) return std::nullopt;
    try {
        std::size_t used = 0;
        const long long value = std::stoll(*text, &used, 10);
        // stoll skips leading spaces and takes a plus sign, so both are refused here. It also
        // stops quietly at the first other character: "12a" uses 2 of 3 characters.
        if (used != text->size() || (*text)[0] == '+' || (*text)[0] == ' ' || value < INT32_MIN || value > INT32_MAX)
            return std::nullopt;
        // Catches the other leading white space that stoll skips, such as a tab.
        if (!std::isdigit(static_cast<unsigned char>((*text)[0])) && (*text)[0] != '-') return std::nullopt;
        for (std::size_t i = 1; i < text->size(); ++i)
            if (!std::isdigit(static_cast<unsigned char>((*text)[i]))) return std::nullopt;
        return static_cast<std::int32_t>(value);
    } catch (...) {
        // stoll throws when there are no digits, as in "-", or when the value does not fit a long
        // long.
        return std::nullopt;
    }
}

// One pass checks that numbered records come first, in rising order, and the rest follow. Orders
// 1, 3, 3, none pass; 1, none, 2 fail at the 2.
template <typename List>
void CheckOrder(const List& list) {
    bool unordered = false;
    std::optional<std::int32_t> last;
    for (const auto& record : list) {
        FUZZ_CHECK(record != nullptr);
        const auto order = Order(record->DispOrder());
        if (!order) {
            unordered = true;
            continue;
        }
        FUZZ_CHECK(!unordered);  // numbered records come first
        FUZZ_CHECK(!last || *last <= *order);
        last = order;
    }
}

// Wraps the input as the body of a reply with status 200, so the readers are judged on the body
// alone.
ServiceResponse<nlohmann::json> Reply(const std::string& body) {
    RestResponse response;
    response.StatusCode = 200;
    response.Content = body;
    return MakeServiceResponse<nlohmann::json>(std::move(response));
}

// How many elements the reply's array has when it is a well-formed list reply, else none.
std::optional<std::size_t> ListSize(const ServiceResponse<nlohmann::json>& reply, const char* key) {
    if (!reply.Data || !reply.Data->is_object()) return std::nullopt;
    auto status = reply.Data->find("status");
    // A status that is not a string compares unequal, so it needs no type check.
    if (status == reply.Data->end() || *status != "OK") return std::nullopt;
    auto array = reply.Data->find(key);
    if (array == reply.Data->end() || !array->is_array()) return std::nullopt;
    // A single element that is not an object makes the whole list ill-formed. An empty array
    // passes and gives 0, which is different from none.
    for (const auto& element : *array)
        if (!element.is_object()) return std::nullopt;
    return array->size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vr360::fuzz::QuietLog();
    const std::string body = vr360::fuzz::Text(data, size);
    {
        auto reply = Reply(body);
        // Must be taken before the reader runs, because reading empties the reply.
        const auto expected = ListSize(reply, "channels");
        CatalogueFailure failure;
        auto list = ReadChannelListReply(reply, failure);
        FUZZ_CHECK(reply.Content.empty() && !reply.Data);  // consumed
        FUZZ_CHECK(failure.StatusCode == 200);
        // Holds in both directions: a well-formed list must be accepted, and anything else must be
        // reported as a failure.
        FUZZ_CHECK((failure.FailureKind == CatalogueFailure::Kind::None) == expected.has_value());
        if (expected) {
            FUZZ_CHECK(list && list->size() == *expected);
        }
        // Checked whenever a list is returned, even if a failure was reported with it.
        if (list) CheckOrder(*list);
        if (failure.FailureKind == CatalogueFailure::Kind::None) FUZZ_CHECK(list.has_value());
    }
    {
        // Built afresh from the same body, since the first reader consumed its reply.
        auto reply = Reply(body);
        const auto expected = ListSize(reply, "contents");
        CatalogueFailure failure;
        auto list = ReadContentListReply(reply, failure);
        FUZZ_CHECK((failure.FailureKind == CatalogueFailure::Kind::None) == expected.has_value());
        if (expected) FUZZ_CHECK(list && list->size() == *expected);
        if (list) {
            CheckOrder(*list);
            // The result is dropped; the call is made so that the sanitizers see it run on each
            // record.
            for (const auto& record : *list) (void)record->Description();
        }
    }
    {
        // This reply stays const and unconsumed, so the token can be compared with its source
        // afterwards.
        const auto reply = Reply(body);
        const ContentTokenReply token = ReadContentTokenReply(reply);
        if (token.Deliver) {
            // The order matters: at() is reached only once the data is known to be an object. A
            // missing status makes it throw, which also ends the run.
            FUZZ_CHECK(reply.Data && reply.Data->is_object() && reply.Data->at("status") == "OK");
            auto it = reply.Data->find("token");
            // A token is present exactly when the reply has that key, so the iterator is
            // dereferenced below only when it is valid.
            FUZZ_CHECK(token.Token.has_value() == (it != reply.Data->end()));
            if (token.Token) FUZZ_CHECK(*it == *token.Token);
        }
    }
    return 0;
}
