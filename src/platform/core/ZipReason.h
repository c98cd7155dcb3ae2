#pragma once

#include <QString>

#include <zip.h>

// Why an entry of a zip package could not be read, in the system's words
// (libzip's own texts are English, and a read that merely went on past the
// declared size reports "No error").
inline QString ZipReadFailure(zip_file_t *file, bool failed, qint64 got, qint64 declared)
{
    if (!failed) {
        if (got < declared)
            return QStringLiteral(u"数据不完整，文件可能被截断");
        return {};
    }
    switch (zip_error_code_zip(zip_file_get_error(file))) {
    case ZIP_ER_OK:
        return QStringLiteral(u"实际数据比记录的长度多，文件已损坏");
    case ZIP_ER_CRC:
        return QStringLiteral(u"校验和不符，数据已损坏");
    case ZIP_ER_COMPNOTSUPP:
        return QStringLiteral(u"使用了不支持的压缩方式");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return QStringLiteral(u"该部分已加密，无法读取");
    case ZIP_ER_MEMORY:
        return QStringLiteral(u"内存不足");
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_EOF:
        return QStringLiteral(u"读取出错，数据不完整或已损坏");
    default:
        return QStringLiteral(u"压缩数据已损坏");
    }
}
