// The reader of model documents: it walks an XML document front to back with libxml2's streaming
// reader and turns it into calls on a builder. It reports the structure of templates and charts
// itself (procBegin, procState, procEdgeBegin, ...) and hands every piece of model-language text to
// the text parser under the fragment kind of its element, after announcing a path such as
// "/nta/template[2]/transition[3]/label[1]" so that every diagnostic points into the document.
//
// The reader never goes back: at each place it compares the next element with the one it expects and
// leaves an unexpected one for the next expected item. Problems in the model are reported through the
// builder and reading goes on; a document that cannot be read on throws std::runtime_error.
#ifndef KALVEX_LANGUAGE_READERS_XML_READER_H
#define KALVEX_LANGUAGE_READERS_XML_READER_H

#include "language/readers/abstract_builder.h"
#include "language/readers/xml_document_format.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct _xmlTextReader;

namespace Ardun {

// Reads one document into builder. 0 when libxml2 opened the document, whatever it then held; -1
// when libxml2 gave no reader (nothing is built). The problems that stop the reading are thrown as
// std::runtime_error, after every libxml2 resource was freed.
int parseXmlBuffer(const char* text, AbstractBuilder& builder, bool newSyntax);

class XMLReader {
  public:
    // Takes over the libxml2 reader; the builder is borrowed.
    XMLReader(_xmlTextReader* reader, AbstractBuilder& builder, bool newSyntax);
    XMLReader(const XMLReader&) = delete;
    XMLReader& operator=(const XMLReader&) = delete;
    virtual ~XMLReader();

    // Reads the whole document into the builder; nothing after the system element is read.
    void parse();

  private:
    // The elements read so far at one depth: the last one (the one a path passes through) and how
    // many of each name, for the index of a path step.
    struct Level {
        std::array<uint32_t, xmlTagCount> counts{};
        XmlTag last = XmlTag::nta;
        uint32_t lastIndex = 0;
        bool hasLast = false;
    };

    // Cursor.
    int nodeType() const;
    bool isEmptyElement() const;
    // The element the cursor stands on.
    XmlTag currentElement() const;
    void advance();
    void next();
    bool atElement(XmlTag tag);
    bool atNonEmptyElement(XmlTag tag);
    // Steps into the element at the cursor; true when its first child is text, which the cursor then
    // stands on.
    bool stepIntoText();
    const char* currentText() const;
    std::optional<std::string> attribute(const char* name) const;

    // The path of the innermost element open at the cursor.
    std::string path() const;
    void announce(const std::string& elementPath);
    void report(const char* message);

    // Texts.
    std::string readIdentifier(bool anyTextAllowed);
    // The identifier of a child element of that tag, empty without one.
    std::string readIdentifierElement(XmlTag tag);
    int32_t readNumber();
    // The number of the lsclocation child; "Missing LSC location" without one.
    int32_t readChartLocation();
    // Whether a chart item at that place lies in the current chart's prechart (before its end).
    bool isInPrechart(int32_t location) const;
    const std::string& lookupId(const std::optional<std::string>& key) const;
    // The reference of a source or target child; message names the missing element.
    std::string readEnd(XmlTag tag, const char* message);
    int parseText(const char* text, int fragment, const std::string& textPath);
    void parseTextElement(XmlTag tag, int fragment);

    // Labels.
    bool parseLocationLabel(const std::string& text, const std::string& textPath, int fragment,
                            bool alreadyTaken);
    void readLabel();
    void readRequiredLabel(const char* message);

    // Elements; each read procedure answers whether it found its element.
    bool readTemplate();
    bool readLocation();
    bool readBranchpoint();
    void readInit();
    bool readTransition();
    bool readChart();
    bool readInstance();
    void readPrechart();
    bool readMessage();
    bool readCondition();
    bool readUpdate();

    _xmlTextReader* reader;
    AbstractBuilder& builder;
    bool newSyntax;
    std::vector<Level> levels;
    std::map<std::string, std::string> ids;  // "id" value -> the name given to that element
    std::string rootPath;                    // "/nta" or "/project"
    // Where the current chart's prechart ends; none for a chart without one, whose items are then
    // all in the main chart whatever their places.
    std::optional<int32_t> prechartLocation;
    std::string chartType;
    std::string chartMode;
};

}  // namespace Ardun

#endif
