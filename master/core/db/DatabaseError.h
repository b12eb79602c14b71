#pragma once
// The one error type of the data layer: a statement or connection the database refused.
#include <QString>
#include <stdexcept>

namespace varnel::master::db {

class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& message) : std::runtime_error(message.toStdString()), text(message) {}
    // The database's own message, as it should be shown to the user.
    const QString& message() const { return text; }

private:
    QString text;
};

} // namespace varnel::master::db
