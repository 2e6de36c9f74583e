/*
 * Builds a tree of named elements in memory and writes it out as escaped, tagged text. addChild
 * links elements through first-child and next-sibling pointers; OutputXML then loops over siblings
 * and recurses into children.
 */
#include "CCFStrXMLProp.h"

#include <cstring>

CCFStrXMLProp::CCFStrXMLProp(const char* name, std::optional<std::string> value) : _value(std::move(value))
{
    // A name of 255 bytes or more fills the copy without a terminator, so the last byte is set by
    // hand.
    std::strncpy(_name, name ? name : "", sizeof _name - 1);
    _name[sizeof _name - 1] = 0;
}

CCFStrXMLProp& CCFStrXMLProp::addChild(const char* name, std::optional<std::string> value)
{
    std::unique_ptr<CCFStrXMLProp>* link = &_firstChild;
    // Walks to the empty link at the end, so children are written in the order they were added.
    while (*link)
        link = &(*link)->_next;
    *link = std::make_unique<CCFStrXMLProp>(name, std::move(value));
    return **link;
}

CCFStrXMLProp::~CCFStrXMLProp()
{
    _firstChild.reset();
    _next.reset();
}

void CCFStrXMLProp::OutputXML(std::string& out, int depth) const
{
    for (const CCFStrXMLProp* element = this; element; element = element->_next.get()) {
        out += '<';
        out += element->_name;
        out += '>';
        if (element->_value)
            out += CCFStrXMLEscaped(*element->_value);
        if (element->_firstChild) {
            out += '\r';
            element->_firstChild->OutputXML(out, depth + 1);
        }
        out += "</";
        out += element->_name;
        out += ">\r";
    }
}

std::string CCFStrXMLEscaped(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Bytes of multi-byte UTF-8 characters are 0x80 or above, so none can be taken for these
        // three.
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}
