// The table of the wire's methods: each one's name, its typed named
// parameters with their checks, whether it moves and whether it is served
// while another request runs. The client builds its request from it, the
// server reads a request by it, and the Python module's tests compare what
// the module sends with it (MethodTableJson). A new method is one entry.
#pragma once

#include "script/Command.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace steprig {

// How a value is written: "int" as decimal digits with an optional "-",
// "real" a finite decimal number, "bool" "true" or "false", "text" any
// bytes, "ints" integers separated by one space.
enum class ParamType { kInt, kReal, kBool, kText, kInts };

struct MethodParam {
    std::string name;
    ParamType type = ParamType::kText;
    // A required parameter must be given; one with `unless` is required
    // unless that one is given instead, and never beside it.
    bool required = false;
    std::string unless;
    // The values it takes beyond its type, as said in messages and docs.
    std::string check;
    // The value the client sends for `inv`; false when it sends none.
    std::function<bool(const Invocation& inv, std::string& value)> put;
    // Takes a value of the right type into `inv`; false with the reason.
    std::function<bool(const std::string& value, Invocation& inv, std::string& why)> take;
};

struct Method {
    std::string name;
    Verb verb = Verb::Status;
    // It may move the actuators (a run when one of its lines does).
    bool moves = false;
    // It is served while the server carries out another request.
    bool whileBusy = false;
    // Its own parameters and, after them, those every method takes.
    std::vector<MethodParam> params;
    // For a method whose parameters go together in more ways than one:
    // false with the reason when those given make no whole request.
    std::function<bool(const std::set<std::string>& given, std::string& why)> whole;
};

const std::vector<Method>& Methods();
// The method of `name` or of `verb`; null when there is none (rigs, serve
// and wait are no requests).
const Method* FindMethod(const std::string& name);
const Method* MethodOf(Verb verb);

const char* TypeName(ParamType type);
// Whether `value` is written as `type` says.
bool OfType(ParamType type, const std::string& value);

// The table as one JSON object: {"wire":"3.0","methods":[{"name":...,
// "moves":...,"while_busy":...,"params":[{"name":...,"type":...,
// "required":...,"unless":...,"check":...}]}]}.
std::string MethodTableJson();

} // namespace steprig
