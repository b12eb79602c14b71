#pragma once
// The distributions of lessons (LESSONEXPLOR: one lesson handed to one room and one class on one
// date) and their pupil rows (LESSONEXPLORCLIENT: one per pupil PC, with the pupil's names and the
// work state). Written by the distribution dialog, followed by the lesson view, read and deleted by
// the results tools. Every call throws DatabaseError; main thread only.
#include "master/core/db/Database.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace varnel::master::db {

class Distributions {
public:
    explicit Distributions(Database& database) : db(database) {}

    // --- The distribution dialog: creating and editing a distribution with its pupil rows.

    // --- The lesson view: the tree, the work states, the pupils' names and results.

    // --- The results tools: a distribution's results folder, exporting and deleting.

private:
    Database& db;
};

} // namespace varnel::master::db
