/*
 * Converts between a parsed invocation and a wire request by way of the method table. RequestFor
 * walks the parameters of the verb's method and lets each one's put decide whether it is sent.
 * ReadRequest finds the method and checks that each given parameter is known, given only once and
 * of its type before its take fills the invocation. It then checks the required and unless pairs,
 * and finally the method's whole rule.
 */
#include "script/Request.h"

#include "script/Methods.h"

#include <algorithm>
#include <set>

namespace steprig {

namespace {

bool Fail(std::string* error, const std::string& text) {
    *error = text;
    return false;
}

const MethodParam* ParamOf(const Method& method, const std::string& name) {
    for (const MethodParam& p : method.params)
        if (p.name == name)
            return &p;
    return nullptr;
}

std::string Quoted(const std::string& name) {
    return "'" + name + "'";
}

} // namespace

ControlRequest RequestFor(const Invocation& inv, const std::string& folder) {
    ControlRequest r;
    r.folder = folder;
    const Method* method = MethodOf(inv.command.verb);
    // A verb with no method gets a request that has the folder set but no method and no
    // parameters.
    if (!method)
        return r;
    r.method = method->name;
    for (const MethodParam& p : method->params) {
        std::string value;
        if (p.put(inv, value))
            r.params.push_back({p.name, value});
    }
    return r;
}

bool ReadRequest(const ControlRequest& request, Invocation* inv, std::string* error) {
    const Method* method = FindMethod(request.method);
    if (!method)
        return Fail(error, "this Steprig does not know the method " + Quoted(request.method));
    const std::string& m = method->name;
    inv->command.verb = method->verb;
    std::set<std::string> given;
    for (const WireParam& w : request.params) {
        const MethodParam* p = ParamOf(*method, w.name);
        if (!p)
            return Fail(error, m + " takes no parameter " + Quoted(w.name));
        // A duplicate is refused before take runs, so a second value never overwrites the first.
        if (!given.insert(w.name).second)
            return Fail(error, m + ": parameter " + Quoted(w.name) + " given twice");
        if (!OfType(p->type, w.value))
            return Fail(error, m + ": parameter " + Quoted(w.name) + " is " + TypeName(p->type) +
                                   ", not \"" + w.value + "\"");
        std::string why;
        if (!p->take(w.value, *inv, why))
            return Fail(error, m + ": parameter " + Quoted(w.name) + ": " + why);
    }
    // Presence is checked only after every parameter has been read, because an unless partner may
    // come later in the list.
    for (const MethodParam& p : method->params) {
        const bool here = given.count(p.name) > 0;
        const bool instead = !p.unless.empty() && given.count(p.unless) > 0;
        if (here && instead)
            return Fail(error,
                        m + " takes " + Quoted(p.name) + " or " + Quoted(p.unless) + ", not both");
        // A parameter with unless counts as required either way: if a is given unless b and
        // neither is sent, the error reads "needs the parameter 'a' or 'b'".
        if (!here && !instead && (p.required || !p.unless.empty()))
            return Fail(error, m + " needs the parameter " + Quoted(p.name) +
                                   (p.unless.empty() ? "" : " or " + Quoted(p.unless)));
    }
    std::string why;
    if (method->whole && !method->whole(given, why))
        return Fail(error, m + ": " + why);
    return true;
}

} // namespace steprig
