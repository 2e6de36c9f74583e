// One element of an Office Sync query: a name (at most 255 bytes), an
// optional text, its first child and its next sibling. An element owns its
// children and the siblings after it.
#pragma once

#include <memory>
#include <optional>
#include <string>

class CCFStrXMLProp {
public:
    explicit CCFStrXMLProp(const char* name, std::optional<std::string> value = std::nullopt);
    ~CCFStrXMLProp();
    CCFStrXMLProp(const CCFStrXMLProp&) = delete;
    CCFStrXMLProp& operator=(const CCFStrXMLProp&) = delete;

    // A new last child.
    CCFStrXMLProp& addChild(const char* name, std::optional<std::string> value = std::nullopt);

    // Appends the element, its children and its following siblings to out:
    // "<name>", the value escaped, "\r" and the children when there are any,
    // then "</name>\r". Depth changes nothing in the bytes.
    void OutputXML(std::string& out, int depth = 0) const;

private:
    char _name[256];
    std::optional<std::string> _value; // UTF-8
    std::unique_ptr<CCFStrXMLProp> _next;
    std::unique_ptr<CCFStrXMLProp> _firstChild;
};

// The text with "&", "<" and ">" written as references, so that a value
// cannot open or close an element of the query.
std::string CCFStrXMLEscaped(const std::string& text);
