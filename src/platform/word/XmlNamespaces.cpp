/*
 * Maps XML namespace prefixes in pugixml trees to one canonical prefix per known URI. normalize
 * walks a document in pre-order and pushes each xmlns declaration onto a scope stack. It maps each
 * URI to an output prefix through prefixFor, which records the pair in m_decls, and removes the
 * declaration. It then renames prefixed elements and attributes and rewrites the prefix lists in
 * mc attributes. When a part is written, declareOn or declareAll hand the set of prefixes to
 * declare. declare puts the declarations back on the root and brings mc:Ignorable in line with
 * them. Namespaces::merge folds another part's declarations and Ignorable list into this one.
 */
#include "XmlNamespaces.h"

#include <cstring>
#include <set>
#include <sstream>
#include <string_view>

namespace {

struct Known
{
    const char *prefix;
    const char *uri;
    bool ignorable; // an extension a reader may skip (listed in mc:Ignorable)
};

// Lookups take the first match. Both the transitional and the strict URI lead to one prefix, and
// uriOf returns the transitional URI because it is listed first. "ve" shares the mc URI, which
// canonicalPrefix therefore maps to "mc".
const Known KnownNamespaces[] = {
    {"w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main", false},
    {"r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships", false},
    {"wp", "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing", false},
    {"a", "http://schemas.openxmlformats.org/drawingml/2006/main", false},
    {"pic", "http://schemas.openxmlformats.org/drawingml/2006/picture", false},
    {"m", "http://schemas.openxmlformats.org/officeDocument/2006/math", false},
    {"mc", "http://schemas.openxmlformats.org/markup-compatibility/2006", false},
    {"v", "urn:schemas-microsoft-com:vml", false},
    {"o", "urn:schemas-microsoft-com:office:office", false},
    {"w10", "urn:schemas-microsoft-com:office:word", false},
    {"wne", "http://schemas.microsoft.com/office/word/2006/wordml", false},
    {"c", "http://schemas.openxmlformats.org/drawingml/2006/chart", false},
    {"dgm", "http://schemas.openxmlformats.org/drawingml/2006/diagram", false},
    {"ve", "http://schemas.openxmlformats.org/markup-compatibility/2006", false},
    {"sl", "http://schemas.openxmlformats.org/schemaLibrary/2006/main", false},
    {"w14", "http://schemas.microsoft.com/office/word/2010/wordml", true},
    {"wp14", "http://schemas.microsoft.com/office/word/2010/wordprocessingDrawing", true},
    {"wps", "http://schemas.microsoft.com/office/word/2010/wordprocessingShape", true},
    {"wpg", "http://schemas.microsoft.com/office/word/2010/wordprocessingGroup", true},
    {"wpc", "http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas", true},
    {"wpi", "http://schemas.microsoft.com/office/word/2010/wordprocessingInk", true},
    {"w15", "http://schemas.microsoft.com/office/word/2012/wordml", true},
    {"w16se", "http://schemas.microsoft.com/office/word/2015/wordml/symex", true},
    {"w16cid", "http://schemas.microsoft.com/office/word/2016/wordml/cid", true},
    {"w16", "http://schemas.microsoft.com/office/word/2018/wordml", true},
    {"w16cex", "http://schemas.microsoft.com/office/word/2018/wordml/cex", true},
    {"w16sdtdh", "http://schemas.microsoft.com/office/word/2020/wordml/sdtdatahash", true},
    {"a14", "http://schemas.microsoft.com/office/drawing/2010/main", true},
    {"aink", "http://schemas.microsoft.com/office/drawing/2016/ink", true},
    {"am3d", "http://schemas.microsoft.com/office/drawing/2017/model3d", true},
    {"cx", "http://schemas.microsoft.com/office/drawing/2014/chartex", true},
    {"xml", "http://www.w3.org/XML/1998/namespace", false},
    // Strict Office Open XML: the same prefixes.
    {"w", "http://purl.oclc.org/ooxml/wordprocessingml/main", false},
    {"r", "http://purl.oclc.org/ooxml/officeDocument/relationships", false},
    {"wp", "http://purl.oclc.org/ooxml/drawingml/wordprocessingDrawing", false},
    {"a", "http://purl.oclc.org/ooxml/drawingml/main", false},
    {"pic", "http://purl.oclc.org/ooxml/drawingml/picture", false},
    {"m", "http://purl.oclc.org/ooxml/officeDocument/math", false},
};

struct Binding
{
    std::string prefix; // "" for the default namespace
    std::string uri;
    std::string mapped; // the prefix it is written with after normalizing
};

// Bindings form a stack. Each entry in marks is the stack size when an element was entered, and
// find searches from the newest binding, so inner declarations hide outer ones.
struct Scope
{
    std::vector<Binding> bindings;
    std::vector<size_t> marks;
    const Binding *find(std::string_view prefix) const
    {
        for (auto it = bindings.rbegin(); it != bindings.rend(); ++it)
            if (it->prefix == prefix)
                return &*it;
        return nullptr;
    }
};

// Attributes whose values are whitespace-separated prefix lists; "Requires" is unprefixed as
// written on mc:Choice.
bool isPrefixListAttribute(const char *name)
{
    return std::strcmp(name, "mc:Ignorable") == 0 || std::strcmp(name, "mc:ProcessContent") == 0
        || std::strcmp(name, "mc:MustUnderstand") == 0 || std::strcmp(name, "Requires") == 0
        || std::strcmp(name, "mc:PreserveElements") == 0 || std::strcmp(name, "mc:PreserveAttributes") == 0;
}

} // namespace

const char *TXmlNamespaces::canonicalPrefix(const std::string &uri)
{
    for (const Known &k : KnownNamespaces)
        if (uri == k.uri)
            return k.prefix;
    return "";
}

// Returns an empty string for an unknown prefix; callers test the first character.
const char *TXmlNamespaces::uriOf(const std::string &prefix)
{
    for (const Known &k : KnownNamespaces)
        if (prefix == k.prefix)
            return k.uri;
    return "";
}

// The first URI recorded for a prefix wins, and later ones are dropped.
void TXmlNamespaces::add(const std::string &prefix, const std::string &uri)
{
    for (const auto &d : m_decls)
        if (d.first == prefix)
            return;
    m_decls.emplace_back(prefix, uri);
}

// Order of choice: the canonical prefix of a known URI, then the prefix already given to this URI,
// then the original prefix. The original is replaced by ns1, ns2 and so on when it is empty,
// canonical, "xmlns" or already taken. For example, an unknown URI written as "w" becomes "ns1".
std::string TXmlNamespaces::prefixFor(const std::string &uri, const std::string &original)
{
    const char *canonical = canonicalPrefix(uri);
    if (*canonical) {
        add(canonical, uri);
        return canonical;
    }
    for (const auto &d : m_decls)
        if (d.second == uri)
            return d.first;
    std::string prefix = original;
    bool clash = prefix.empty() || *uriOf(prefix) != 0 || prefix == "xmlns";
    for (const auto &d : m_decls)
        if (d.first == prefix)
            clash = true;
    while (clash) {
        prefix = "ns" + std::to_string(++m_generated);
        clash = false;
        for (const auto &d : m_decls)
            if (d.first == prefix)
                clash = true;
    }
    m_decls.emplace_back(prefix, uri);
    return prefix;
}

void TXmlNamespaces::normalize(pugi::xml_document &doc)
{
    Scope scope;
    // Pre-binds "xml", whose namespace is never declared in documents.
    scope.bindings.push_back({"xml", "http://www.w3.org/XML/1998/namespace", "xml"});
    auto mapPrefix = [&](const std::string &prefix) -> std::string {
        const Binding *b = scope.find(prefix);
        // Undeclared prefixes, and those undeclared by an empty URI, stay as written.
        if (!b || b->uri.empty())
            return prefix; // undeclared: keep as written
        return b->mapped;
    };

    pugi::xml_node node = doc.document_element();
    if (!node)
        return;
    // Iterative pre-order walk with scope marks pushed on entry, popped on exit.
    std::vector<pugi::xml_node> stack;
    pugi::xml_node cur = node;
    std::string renamed;
    while (cur) {
        // Enter cur.
        scope.marks.push_back(scope.bindings.size());
        for (pugi::xml_attribute a = cur.first_attribute(); a;) {
            // The next attribute is taken before a may be removed.
            pugi::xml_attribute next = a.next_attribute();
            const char *name = a.name();
            if (name[0] == 'x' && std::strncmp(name, "xmlns", 5) == 0 && (name[5] == 0 || name[5] == ':')) {
                const std::string prefix = name[5] ? name + 6 : "";
                const std::string uri = a.value();
                // An empty URI (an undeclaration) keeps its own prefix and is not recorded through
                // prefixFor.
                scope.bindings.push_back({prefix, uri, uri.empty() ? prefix : prefixFor(uri, prefix)});
                cur.remove_attribute(a);
            }
            a = next;
        }
        {
            const char *name = cur.name();
            const char *colon = std::strchr(name, ':');
            // An unprefixed element looks up the default namespace: "p" under a default of the w
            // URI becomes "w:p".
            const std::string_view prefix = colon ? std::string_view(name, size_t(colon - name)) : std::string_view();
            const char *local = colon ? colon + 1 : name;
            const Binding *b = scope.find(prefix);
            if (b && !b->uri.empty() && b->mapped != prefix) {
                renamed.assign(b->mapped);
                renamed += ':';
                renamed += local;
                cur.set_name(renamed.c_str());
            }
        }
        for (pugi::xml_attribute a = cur.first_attribute(); a; a = a.next_attribute()) {
            const char *name = a.name();
            const char *colon = std::strchr(name, ':');
            if (colon) {
                const std::string_view prefix(name, size_t(colon - name));
                // Unprefixed attributes are left alone, since the default namespace does not apply
                // to them; "xml" attributes are never renamed.
                const Binding *b = prefix == "xml" ? nullptr : scope.find(prefix);
                if (b && !b->uri.empty() && b->mapped != prefix) {
                    renamed.assign(b->mapped);
                    renamed += ':';
                    renamed += colon + 1;
                    a.set_name(renamed.c_str());
                }
            }
            // Checked after any rename. Each listed prefix is mapped as the scope stands here, and
            // the tokens are rejoined with single spaces.
            if (isPrefixListAttribute(a.name())) {
                std::istringstream in(a.value());
                std::string token, out;
                while (in >> token) {
                    if (!out.empty())
                        out += ' ';
                    out += mapPrefix(token);
                }
                a.set_value(out.c_str());
            }
        }
        // Descend or move on.
        pugi::xml_node child = cur.first_child();
        // Only element children are visited; text, comments and the like are skipped.
        while (child && child.type() != pugi::node_element)
            child = child.next_sibling();
        if (child) {
            stack.push_back(cur);
            cur = child;
            continue;
        }
        // Leaving cur pops its scope, then moves to its next element sibling. If there is none,
        // the walk climbs to the parent and pops the parent's scope on the next pass.
        for (;;) {
            scope.bindings.resize(scope.marks.back());
            scope.marks.pop_back();
            pugi::xml_node next = cur.next_sibling();
            while (next && next.type() != pugi::node_element)
                next = next.next_sibling();
            if (next) {
                cur = next;
                break;
            }
            if (stack.empty()) {
                cur = pugi::xml_node();
                break;
            }
            cur = stack.back();
            stack.pop_back();
        }
    }
}

void TXmlNamespaces::declareAll(pugi::xml_node root) const
{
    std::set<std::string> used;
    // Every known prefix goes in once, since strict and transitional entries share prefixes.
    // declare gives each one the transitional URI unless a remembered declaration already has that
    // prefix.
    for (const Known &k : KnownNamespaces)
        if (std::strcmp(k.prefix, "ve") != 0) // an old name of the markup-compatibility namespace
            used.insert(k.prefix);
    declare(root, used);
}

void TXmlNamespaces::declareOn(pugi::xml_node root) const
{
    // Prefixes used anywhere below the root.
    std::set<std::string> used;
    auto note = [&](const char *name) {
        const char *colon = std::strchr(name, ':');
        if (colon)
            used.insert(std::string(name, size_t(colon - name)));
    };
    for (pugi::xml_node n = root; n;) {
        if (n.type() == pugi::node_element) {
            note(n.name());
            for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
                note(a.name());
        }
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        // Climbs until some ancestor below root has a next sibling; reaching root ends the walk.
        while (n && n != root && !n.next_sibling())
            n = n.parent();
        if (!n || n == root)
            break;
        n = n.next_sibling();
    }
    declare(root, used);
}

void TXmlNamespaces::declare(pugi::xml_node root, const std::set<std::string> &usedPrefixes) const
{
    // Declarations to write: the remembered ones, then used prefixes that are known but not
    // remembered.
    std::vector<std::pair<std::string, std::string>> decls = m_decls;
    auto declared = [&](const std::string &p) {
        for (const auto &d : decls)
            if (d.first == p)
                return true;
        return false;
    };
    std::set<std::string> used = usedPrefixes;
    used.erase("xml");
    used.erase("xmlns");
    for (const std::string &p : used)
        if (!declared(p) && *uriOf(p))
            decls.emplace_back(p, uriOf(p));

    // Declarations first, in a stable order, before the root's own attributes.
    pugi::xml_attribute first = root.first_attribute();
    for (const auto &d : decls) {
        // Declarations of the default namespace are not written.
        if (d.first.empty())
            continue;
        const std::string name = "xmlns:" + d.first;
        // A declaration already on the root is kept as it is.
        if (root.attribute(name.c_str()))
            continue;
        // Each goes before the root's original first attribute, so declarations keep their order
        // and come ahead of the root's own attributes.
        pugi::xml_attribute a = first ? root.insert_attribute_before(name.c_str(), first) : root.append_attribute(name.c_str());
        a.set_value(d.second.c_str());
    }

    // Extensions a reader may not know must be ignorable.
    std::set<std::string> ignorable;
    pugi::xml_attribute ign = root.attribute("mc:Ignorable");
    {
        std::istringstream in(ign.value());
        std::string t;
        while (in >> t)
            ignorable.insert(t);
    }
    std::string add;
    // Prefixes in use that the table marks ignorable are appended to mc:Ignorable when missing; a
    // tree using w14 adds "w14".
    for (const std::string &p : used) {
        bool isExt = false;
        for (const Known &k : KnownNamespaces)
            if (p == k.prefix && k.ignorable)
                isExt = true;
        if (isExt && !ignorable.count(p)) {
            add += (add.empty() ? "" : " ") + p;
            ignorable.insert(p);
        }
    }
    if (!add.empty()) {
        // mc:Ignorable needs the mc prefix declared on the root.
        if (!root.attribute("xmlns:mc"))
            root.append_attribute("xmlns:mc") = uriOf("mc");
        if (!ign)
            ign = root.append_attribute("mc:Ignorable");
        std::string v = ign.value();
        v += (v.empty() ? "" : " ") + add;
        ign.set_value(v.c_str());
    }
    // Every prefix in mc:Ignorable must be declared.
    if (ign) {
        // Tokens without an xmlns declaration on the root are dropped, and an empty list removes
        // the attribute.
        std::istringstream in(ign.value());
        std::string t, keep;
        while (in >> t)
            if (root.attribute(("xmlns:" + t).c_str()))
                keep += (keep.empty() ? "" : " ") + t;
        if (keep.empty())
            root.remove_attribute(ign);
        else
            ign.set_value(keep.c_str());
    }
}

namespace Namespaces {

void merge(TXmlNamespaces &into, pugi::xml_node root, const std::vector<std::pair<std::string, std::string>> &from,
           const char *ignorable)
{
    // Declarations of the default namespace are skipped, and add keeps any prefix already bound
    // here.
    for (const auto &d : from)
        if (!d.first.empty())
            into.add(d.first, d.second);
    // The declarations above are merged even when there is no Ignorable list to merge.
    if (!ignorable || !*ignorable || !root)
        return;
    pugi::xml_attribute ign = root.attribute("mc:Ignorable");
    std::set<std::string> have;
    {
        std::istringstream in(ign.value());
        std::string t;
        while (in >> t)
            have.insert(t);
    }
    std::string value = ign.value();
    std::istringstream in(ignorable);
    std::string t;
    // Tokens already present are not added twice.
    while (in >> t)
        if (!have.count(t)) {
            value += (value.empty() ? "" : " ") + t;
            have.insert(t);
        }
    if (!ign)
        ign = root.append_attribute("mc:Ignorable");
    ign.set_value(value.c_str());
}

} // namespace Namespaces
