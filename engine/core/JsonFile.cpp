/*
 * Reads data files, parses them as JSON and takes typed values out of the result. Failure is
 * reported in two ways. Reading, parsing and the numeric converters return false, and the first
 * two also fill an error that starts with the caller's label. The JsonValueOr overloads throw
 * JsonDataError instead, so a loader using them needs a catch at its boundary.
 */
#include "engine/core/JsonFile.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace dz {
using nlohmann::json;

namespace {

// Finds where parsing stopped, for the message. The parse is only repeated once it has failed,
// through a handler that keeps nothing but the position of the error.
struct ErrorPosition : nlohmann::json_sax<json> {
    size_t at = 0;
    // Returning true from the value events tells the parser to go on until it meets the error;
    // only parse_error returns false and ends the pass.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
        at = position;
        return false;
    }
};

// nlohmann's messages start with "[json.exception.parse_error.101] parse error at line 1, column
// 2: "; keep only what went wrong.
std::string Reason(const std::string& what) {
    // Each prefix is cut only when present. "[json.exception.out_of_range.406] number overflow
    // parsing '1e999'" loses just the bracketed part, as what remains does not start with "parse
    // error".
    std::string s = what;
    if (s.rfind("[json.exception.", 0) == 0)
        if (size_t close = s.find("] "); close != std::string::npos)
            s = s.substr(close + 2);
    if (size_t colon = s.find(": "); s.rfind("parse error", 0) == 0 && colon != std::string::npos)
        s = s.substr(colon + 2);
    return s;
}

void LineColumn(const std::string& text, size_t byte, size_t& line, size_t& column) {
    line = 1;
    column = 1;
    for (size_t i = 0; i + 1 < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
}

} // namespace

bool ReadDataFile(const std::string& path, const std::string& label, std::string& text, std::string& error) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        error = label + ": no such file";
        return false;
    }
    // Caught before opening, since on some platforms a stream opens on a folder and only the read
    // fails.
    if (std::filesystem::is_directory(status)) {
        error = label + ": is a folder, not a file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = label + ": cannot be read (" + std::strerror(errno) + ")";
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) {
        error = label + ": cannot be read";
        return false;
    }
    text = ss.str();
    if (text.empty()) {
        error = label + ": the file is empty";
        return false;
    }
    return true;
}

bool ParseJsonText(const std::string& text, const std::string& label, json& out, std::string& error) {
    // Blank text gets the same message as a zero-byte file instead of a syntax error.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        error = label + ": the file is empty";
        return false;
    }
    try {
        // If parse throws, the assignment never happens and out keeps the caller's value.
        out = json::parse(text);
        return true;
    } catch (const json::exception& e) {
        // A number beyond the range of a double ("1e999") is reported as out_of_range, not as a
        // parse error, and carries no position: find it by parsing again.
        size_t byte = 0;
        if (const auto* pe = dynamic_cast<const json::parse_error*>(&e)) {
            byte = pe->byte;
        } else {
            ErrorPosition locate;
            try {
                json::sax_parse(text, &locate);
            } catch (const json::exception&) {
            }
            byte = locate.at;
        }
        size_t line = 0, column = 0;
        LineColumn(text, byte, line, column);
        error = label + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + Reason(e.what());
        return false;
    }
}

bool ReadJsonFile(const std::string& path, const std::string& label, json& out, std::string& error) {
    std::string text;
    return ReadDataFile(path, label, text, error) && ParseJsonText(text, label, out, error);
}

// Integers are accepted and converted too. out is written only on success, as in the two
// converters below.
bool JsonDouble(const json& j, double& out) {
    if (!j.is_number())
        return false;
    const double d = j.get<double>();
    if (!std::isfinite(d))
        return false;
    out = d;
    return true;
}

bool JsonFloat(const json& j, float& out) {
    double d;
    // The order matters: d has no value unless JsonDouble succeeded, and || stops before reading
    // it. The range test has to come before the narrowing cast.
    if (!JsonDouble(j, d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
        return false;
    out = static_cast<float>(d);
    return true;
}

bool JsonInteger(const json& j, int64_t lo, int64_t hi, int64_t& out) {
    int64_t v = 0;
    // Unsigned is tested first because is_number_integer is also true for unsigned values. Without
    // the limit check 18446744073709551615 would become -1 and could pass a range such as [-1,
    // 10]. A value written as 3.0 is stored as a float and is refused.
    if (j.is_number_unsigned()) {
        const uint64_t u = j.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return false;
        v = static_cast<int64_t>(u);
    } else if (j.is_number_integer()) {
        v = j.get<int64_t>();
    } else {
        return false;
    }
    if (v < lo || v > hi)
        return false;
    out = v;
    return true;
}

namespace {

// All levels append to the same string, so the size test sees the total so far. Depth starts at 0:
// with maxDepth 1 the value [[1],2] prints as "[[…],2]".
void Preview(const json& j, int depth, int maxDepth, size_t maxChars, std::string& out) {
    if (out.size() > maxChars)
        return;
    if (j.is_array() || j.is_object()) {
        const bool array = j.is_array();
        if (depth >= maxDepth) {
            out += array ? "[…]" : "{…}";
            return;
        }
        out += array ? '[' : '{';
        bool first = true;
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (out.size() > maxChars) {
                out += "…";
                break;
            }
            if (!first)
                out += ',';
            first = false;
            if (!array)
                out += json(it.key()).dump() + ":";
            Preview(*it, depth + 1, maxDepth, maxChars, out);
        }
        out += array ? ']' : '}';
        return;
    }
    // With replace, dump substitutes invalid UTF-8 in a string instead of throwing while an error
    // message is being built.
    out += j.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace

std::string JsonPreview(const json& j, int maxDepth, size_t maxChars) {
    std::string out;
    Preview(j, 0, maxDepth, maxChars, out);
    return out;
}

const char* JsonKindName(const json& j) {
    switch (j.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::boolean:
        return "a boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
        return "an integer";
    case json::value_t::number_float:
        return "a number";
    case json::value_t::string:
        return "a string";
    case json::value_t::array:
        return "an array";
    case json::value_t::object:
        return "an object";
    default:
        return "something else";
    }
}

namespace {

// Null means either that obj is not an object or that the key is absent; a key holding JSON null
// is found. The pointer leads into obj and must not outlive it.
const json* Member(const json& obj, const char* key) {
    if (!obj.is_object())
        return nullptr;
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

[[noreturn]] void WrongKind(const char* key, const char* wanted, const json& got) {
    throw JsonDataError(std::string("'") + key + "' must be " + wanted + ", not " + JsonKindName(got));
}

} // namespace

std::string JsonValueOr(const json& obj, const char* key, const std::string& fallback) {
    const json* v = Member(obj, key);
    if (!v)
        return fallback;
    if (!v->is_string())
        WrongKind(key, "a string", *v);
    return v->get<std::string>();
}

bool JsonValueOr(const json& obj, const char* key, bool fallback) {
    const json* v = Member(obj, key);
    if (!v)
        return fallback;
    if (!v->is_boolean())
        WrongKind(key, "true or false", *v);
    return v->get<bool>();
}

// Only an array fallback restricts the kind. With any other fallback the value found is returned
// as it is, JSON null included.
json JsonValueOr(const json& obj, const char* key, const json& fallback) {
    const json* v = Member(obj, key);
    if (!v)
        return fallback;
    if (fallback.is_array() && !v->is_array())
        WrongKind(key, "an array", *v);
    return *v;
}

} // namespace dz
