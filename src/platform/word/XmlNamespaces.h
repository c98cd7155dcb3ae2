#pragma once

#include <pugixml.hpp>

#include <cstring>

#include <set>
#include <string>
#include <vector>

// pugixml knows no namespaces: element and attribute names are the text as
// written ("w:p"). The engine therefore rewrites every part it models so that
// each known namespace has its one canonical prefix (w, r, wp, a, pic, mc, …)
// whatever prefix the writing program chose, and declares the namespaces again
// on the root element when it writes the part.
class TXmlNamespaces
{
public:
    // The name without its prefix ("w:t" → "t"), for reading parts that were
    // not normalized.
    static const char *localName(const char *name)
    {
        const char *colon = std::strchr(name, ':');
        return colon ? colon + 1 : name;
    }
    static const char *localName(const pugi::xml_node &n) { return localName(n.name()); }

    // Canonical prefix of a known namespace URI (transitional or strict), or empty.
    static const char *canonicalPrefix(const std::string &uri);
    // Transitional URI of a canonical prefix, or empty.
    static const char *uriOf(const std::string &prefix);

    // Renames every element and attribute of `doc` to canonical prefixes,
    // removes the xmlns declarations (remembered here) and rewrites the
    // prefix lists of mc:Ignorable, mc:ProcessContent, mc:MustUnderstand
    // and mc:Choice/@Requires. Iterative: deep trees cannot exhaust the stack.
    void normalize(pugi::xml_document &doc);

    // Declares on `root` every namespace remembered by normalize(), every
    // namespace whose prefix occurs in the tree under `root`, and makes sure
    // mc:Ignorable lists the prefixes that a reader may not know.
    void declareOn(pugi::xml_node root) const;
    // Declares on `root` every remembered and every known namespace (as the
    // word processor does), for a part written piece by piece whose content
    // is not all there when its root is written.
    void declareAll(pugi::xml_node root) const;

    void add(const std::string &prefix, const std::string &uri);
    const std::vector<std::pair<std::string, std::string>> &declarations() const { return m_decls; }

private:
    void declare(pugi::xml_node root, const std::set<std::string> &used) const;
    std::string prefixFor(const std::string &uri, const std::string &original);
    std::vector<std::pair<std::string, std::string>> m_decls; // prefix → uri
    int m_generated = 0;
};

namespace Namespaces {
// Brings another part's namespace declarations (those whose prefixes are
// free here) and its mc:Ignorable prefixes into a part whose root is `root`.
void merge(TXmlNamespaces &into, pugi::xml_node root, const std::vector<std::pair<std::string, std::string>> &from,
           const char *ignorable);
} // namespace Namespaces
