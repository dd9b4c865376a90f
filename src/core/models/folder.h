/*
 * Declares the folder record: a numeric id and a uuid, an optional parent, a sort position and two
 * timestamps, together with creation and JSON conversion.
 */
#pragma once

#include "util/isotime.h"

#include <boost/json.hpp>

#include <QString>

#include <memory>
#include <optional>

namespace tallowick {

class Folder
{
public:
    qint64 id = 0;
    QString uuid;
    QString name = QStringLiteral("Untitled");
    // Holds text, unlike the numeric id.
    std::optional<QString> parentId;
    qint64 sortOrder = 0;
    Timestamp createdAt{};
    Timestamp modifiedAt{};

    static Folder create(const QString &name);
    static Folder fromJson(const boost::json::object &o);
    boost::json::object toJson() const;

    bool operator==(const Folder &) const = default;
};

using FolderPtr = std::shared_ptr<Folder>;

} // namespace tallowick
