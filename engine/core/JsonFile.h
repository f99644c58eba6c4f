#pragma once
// Reading the game's JSON data safely. Every loader reads its files through these, so a folder,
// an empty file, malformed text, a number too large for any type or a value of the wrong kind
// becomes one error naming the file (with line and column where the text says it) instead of an
// exception that escapes the loader.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace dz {

// Reads a whole file into text. Refuses a folder, a file that cannot be read and an empty file,
// with an error that starts with `label`.
bool ReadDataFile(const std::string& path, const std::string& label, std::string& text, std::string& error);

// Parses JSON; on failure the error reads "LABEL:LINE:COLUMN: what went wrong".
bool ParseJsonText(const std::string& text, const std::string& label, nlohmann::json& out,
                   std::string& error);

// ReadDataFile then ParseJsonText.
bool ReadJsonFile(const std::string& path, const std::string& label, nlohmann::json& out, std::string& error);

// Numbers as the loaders take them: the check runs on the double the text holds, before it is
// narrowed, so 1e308 in a float is refused instead of becoming infinity.
bool JsonDouble(const nlohmann::json& j, double& out);
bool JsonFloat(const nlohmann::json& j, float& out);
// A whole number in [lo, hi]; a huge unsigned value never wraps to a negative one.
bool JsonInteger(const nlohmann::json& j, int64_t lo, int64_t hi, int64_t& out);

// A short text of a value for an error message: nesting beyond `maxDepth` prints as "…" and the
// text stops near `maxChars`, so a value nested 100,000 levels deep prints in constant stack.
std::string JsonPreview(const nlohmann::json& j, int maxDepth = 4, size_t maxChars = 120);

// What kind of value this is, for messages ("a string", "an integer", ...).
const char* JsonKindName(const nlohmann::json& j);

// Bad data met deep inside a loader: thrown there, caught at the loader's boundary, which
// reports it with the file's name.
struct JsonDataError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// obj[key] when it is there, else the fallback; a value of another kind than the fallback's
// throws JsonDataError naming the key ("'name' must be a string, not an integer"). A fallback
// array asks for an array.
std::string JsonValueOr(const nlohmann::json& obj, const char* key, const std::string& fallback);
bool JsonValueOr(const nlohmann::json& obj, const char* key, bool fallback);
nlohmann::json JsonValueOr(const nlohmann::json& obj, const char* key, const nlohmann::json& fallback);

} // namespace dz
