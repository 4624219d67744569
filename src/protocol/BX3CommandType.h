#pragma once

// The command of a BX3 request line. A message that was not parsed yet holds
// None; a line whose text matches no keyword holds Unknown.
enum class BX3CommandType : int {
    None = 0,
    GetAll = 1,
    Get = 2,
    Set = 3,
    Call = 4,
    Man = 5,
    Open = 6,
    Close = 7,
    Service = 8,
    Unknown = -1,
};
