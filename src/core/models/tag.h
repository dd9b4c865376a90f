#pragma once

#include "util/isotime.h"

#include <boost/json.hpp>

#include <QString>

#include <memory>

namespace tallowick {

// Tags enter the vault only through backup import and are never deleted.
class Tag
{
public:
    qint64 id = 0;
    QString uuid;
    QString name;
    QString color = QStringLiteral("#9B8CDB");
    Timestamp createdAt{};

    static Tag fromJson(const boost::json::object &o);
    boost::json::object toJson() const;

    bool operator==(const Tag &) const = default;
};

using TagPtr = std::shared_ptr<Tag>;

} // namespace tallowick
