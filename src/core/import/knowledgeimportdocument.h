#pragma once

#include <boost/json.hpp>

#include <QList>
#include <QString>

#include <optional>
#include <string_view>

namespace tallowick {

// A knowledge import document as read, before any node is interpreted.
// Nodes stay raw JSON objects; the importer decides what each one becomes,
// so one bad node never spoils the document.
class KnowledgeImportDocument
{
public:
    static inline const QString kFormat = QStringLiteral("tallowick.knowledge.v1");
    static inline const QString kFormatPrefix = QStringLiteral("tallowick.knowledge.");

    QString format;
    std::optional<QString> source;
    QList<boost::json::object> nodes;

    // Raise KnowledgeImportError for text that is not JSON, a root that is
    // not an object, and a "format", "exportedAt" or "source" that is present
    // but not text.
    static KnowledgeImportDocument parseJson(std::string_view text);
    static KnowledgeImportDocument parseJson(const QString &text);
    static KnowledgeImportDocument fromMap(const boost::json::object &map);

    // Any later version of the format is read the same way.
    bool isSupported() const { return format == kFormat || format.startsWith(kFormatPrefix); }
};

} // namespace tallowick
