// A JSON file being read into cards: every refusal names the file and the
// line of the value it is about.
#pragma once

#include <string>

#include "cli/CliError.h"
#include "cli/Json.h"

namespace cli {

class JsonInput {
public:
    explicit JsonInput(const std::string& file) : file_(file) {}

    [[noreturn]] void Fail(const JsonValue& at, const std::string& why) const {
        throw BadInput(file_, at.line, why);
    }

    // The member key of object, refused when it is missing or of another type.
    const JsonValue& Need(const JsonValue& object, const char* key, JsonValue::Type type) const {
        const JsonValue* v = object.Find(key);
        if (!v)
            Fail(object, std::string("the member \"") + key + "\" is missing");
        if (!v->Is(type))
            Fail(*v, std::string("the member \"") + key + "\" has the wrong type");
        return *v;
    }

private:
    const std::string& file_;
};

}  // namespace cli
