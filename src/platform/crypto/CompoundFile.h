#pragma once

#include <QtGlobal>

// Constants of the compound file format (a small file system inside one file:
// a header, a sector allocation table, a directory of storages and streams,
// and a mini stream for small streams). Only what our writer and reader need.
namespace CompoundFile {

inline constexpr char Signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
inline constexpr int SignatureSize = 8;

inline constexpr int HeaderSize = 512;
inline constexpr int SectorSize = 512; // version 3
inline constexpr int MiniSectorSize = 64;
inline constexpr int MiniStreamCutoff = 4096;
inline constexpr int DirEntrySize = 128;
inline constexpr int HeaderDifatEntries = 109;

inline constexpr quint32 MaxRegSect = 0xFFFFFFFA;
inline constexpr quint32 DifSect = 0xFFFFFFFC;
inline constexpr quint32 FatSect = 0xFFFFFFFD;
inline constexpr quint32 EndOfChain = 0xFFFFFFFE;
inline constexpr quint32 FreeSect = 0xFFFFFFFF;
inline constexpr quint32 NoStream = 0xFFFFFFFF;

enum EntryType : quint8 { Unused = 0, Storage = 1, Stream = 2, Root = 5 };
enum Color : quint8 { Red = 0, Black = 1 };

// Longest entry name in UTF-16 code units, without the terminating zero.
inline constexpr int MaxNameLength = 31;

} // namespace CompoundFile
