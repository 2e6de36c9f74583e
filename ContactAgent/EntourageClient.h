// The contact agent's client of Office Sync: connects at construction and
// runs the category and contact queries. Replies come back as UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class EntourageClient {
public:
    EntourageClient() = default;
    // DeInit, when Init ran.
    ~EntourageClient();
    EntourageClient(const EntourageClient&) = delete;
    EntourageClient& operator=(const EntourageClient&) = delete;

    // Loads the library, initialises it and connects to the current identity.
    bool init();
    // The reply to the category query; none when the query fails.
    std::optional<std::string> searchForCategories();
    // The contacts of the category, or all of them without one.
    std::optional<std::string> searchForContactsInCategory(const std::optional<std::string>& categoryID);

    // The query's bytes for the record type's property and value.
    static std::string queryText(const char* property, const std::string& value);

private:
    std::optional<std::string> runQuery(int16_t recordType, const char* property, const std::string& value);

    bool _initialised = false;
};
