/*
 * Parses import text into a document. It reads three header fields, checking that each is text
 * when present, and keeps every object element of "nodes" as raw JSON for the importer. Invalid
 * JSON, a non-object root or a bad header raises KnowledgeImportError; problems inside single
 * nodes are left for the importer.
 */
#include "knowledgeimportdocument.h"

#include "import/knowledgeimporterror.h"
#include "util/json.h"

namespace tallowick {

namespace {

std::optional<QString> headerText(const boost::json::object &map, const char *key)
{
    const auto *v = map.if_contains(key);
    // A null header is treated the same as a missing one.
    if (!v || v->is_null())
        return std::nullopt;
    if (!v->is_string())
        throw KnowledgeImportError(std::string("knowledge import \"") + key + "\" must be text, found " +
                                   json::kindName(*v));
    return json::toQString(v->get_string());
}

} // namespace

KnowledgeImportDocument KnowledgeImportDocument::parseJson(std::string_view text)
{
    boost::system::error_code ec;
    boost::json::value root = json::parse(text, ec);
    if (ec)
        throw KnowledgeImportError("knowledge import is not valid JSON: " + ec.message());
    if (!root.is_object())
        throw KnowledgeImportError("knowledge import root must be object");
    return fromMap(root.get_object());
}

KnowledgeImportDocument KnowledgeImportDocument::parseJson(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // Converts to UTF-8 and passes the result to the string_view overload; utf8 stays alive for
    // the whole call.
    return parseJson(std::string_view(utf8.constData(), size_t(utf8.size())));
}

KnowledgeImportDocument KnowledgeImportDocument::fromMap(const boost::json::object &map)
{
    KnowledgeImportDocument doc;
    doc.format = headerText(map, "format").value_or(QString());
    headerText(map, "exportedAt"); // accepted and unused, but it must be text
    doc.source = headerText(map, "source");
    // A missing or non-array "nodes" gives an empty list, and non-object elements are dropped
    // silently, so [1, {...}] keeps one node.
    if (const auto *nodes = map.if_contains("nodes"); nodes && nodes->is_array()) {
        for (const auto &node : nodes->get_array()) {
            if (node.is_object())
                doc.nodes.append(node.get_object());
        }
    }
    return doc;
}

} // namespace tallowick
