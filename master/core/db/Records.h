#pragma once
// The records of the three holders: one row of USERS, GROUPS and ROULES each, texts without
// trailing blanks.
#include <QString>

namespace varnel::master::db {

struct TUser {
    QString USR_LFDNR;
    QString USR_IDENT;
    QString USR_USERID;
    QString USR_CREATESTAMP;
    QString USR_CHANGESTAMP;
    QString USR_LOGINNAME;
    QString USR_PASSWORD; // the stored form: a salted hash (common/PasswordHash.h), never the password
    QString USR_FULLNAME;
};

struct TGroup {
    QString GRP_LFDNR;
    QString GRP_IDENT;
    QString GRP_USERID;
    QString GRP_CREATESTAMP;
    QString GRP_CHANGESTAMP;
    QString GRP_ROOM;
    QString GRP_SIGN1;
    QString GRP_SIGN2;
    bool GRP_PUBLIC = false;
    bool GRP_MODIFY = false;
};

struct TRoule {
    QString ROL_LFDNR;
    QString ROL_IDENT;
    QString ROL_USERID;
    QString ROL_CREATESTAMP;
    QString ROL_CHANGESTAMP;
    QString ROL_INDEX_GROUP; // the profile's room
    bool ROL_PUBLIC = false;
    bool ROL_CHANGE = false;
    QString ROL_SIGN1;       // the profile's name
    QString ROL_SIGN2;       // 25 '0'/'1'; characters 0 to 3 hold the four switches below
    // The switches of restriction positions 0 to 14, in that order.
    bool ROL_IS_ALTTAB = false;
    bool ROL_IS_ALTESC = false;
    bool ROL_IS_ALTF4 = false;
    bool ROL_IS_WINKEYS = false;
    bool ROL_IS_CRTLALTDEL = false;
    bool ROL_IS_APPKEY = false;
    bool ROL_IS_CTRLESC = false;
    bool ROL_IS_ALTRETURN = false;
    bool ROL_IS_TASKBAR = false;
    bool ROL_IS_DESKTOP = false;
    bool ROL_IS_STARTBUTTON = false;
    bool ROL_IS_SYSTEMTRAY = false;
    bool ROL_IS_TASKBARLINKS = false;
    bool ROL_IS_RIGHTMOUSE = false;
    bool ROL_IS_REPLACEMENU = false;
    bool ROL_IS_DISABLEKEYBOARD = false; // position 17
    // Kept in ROL_SIGN2: screen lock (position 18), Internet lock (19), multimedia keys (20),
    // removable media (21).
    bool ScreenLock = false;
    bool InternetLock = false;
    bool MultimediaKeysLock = false;
    bool RemovableMediaLock = false;
    TGroup Group; // the GROUPS row whose GRP_IDENT is ROL_INDEX_GROUP, when one exists
};

} // namespace varnel::master::db
