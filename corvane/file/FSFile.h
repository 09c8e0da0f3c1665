#pragma once
// The one abstract stream every reader and writer of the engine goes through.
// Files on disk (FSFileSpec), files in memory and archive members all answer
// these operations, so a reader never knows which kind it holds.
//
// Results are result codes: 0 success, 1 an operating-system call failed (its
// code recorded with ESRecordNativeError), 4 not open, 9 not possible here,
// 15 not opened for writing, 16 not opened for reading, 18 end of file.
//
// The typed Read and Write members below are overloads of the virtual ones; a
// class that overrides Read or Write brings them back with
//   using FSFile::Read; using FSFile::Write;
// (FSBasicFile and FSFileSpec do; classes deriving from them repeat it with
// their base's name).

#include <cstdint>

#include "corvane/util/UWideString.h"

class FSFile {
public:
    virtual ~FSFile();

    virtual long Create() = 0;
    virtual long Close() = 0;
    virtual long Copy(const UWideString& destination, bool failIfExists, bool keepAttributes) = 0;
    virtual long Delete() = 0;
    virtual const UWideString& GetDirectory() const = 0;
    virtual void GetDirectory(UWideString& directory) const = 0;
    virtual const UWideString& GetFile() const = 0;
    virtual void GetFile(UWideString& file) const = 0;
    virtual bool GetIsOpen() const = 0;
    virtual const UWideString& GetVolume() const = 0;
    virtual void GetVolume(UWideString& volume) const = 0;
    virtual long Open(uint32_t mode) = 0;
    virtual void PopIndentHint() {}
    virtual void PushIndentHint() {}
    virtual long Read(void* buffer, unsigned long count) = 0;
    virtual long Read(void* buffer, unsigned long count, unsigned long& countRead) = 0;
    virtual void SetDirectory(const UWideString& directory) = 0;
    virtual void SetFile(const UWideString& file) = 0;
    virtual void SetVolume(const UWideString& volume) = 0;
    virtual long Write(const void* buffer, unsigned long count) = 0;
    virtual long Write(const void* buffer, unsigned long count, unsigned long& countWritten) = 0;

    // Typed values, little-endian. long and unsigned long take 4 bytes on
    // disk (the values are narrowed when written, sign- or zero-extended when
    // read); so do int and unsigned int.
    long Read(signed char& value);
    long Read(unsigned char& value);
    long Read(bool& value);
    long Read(short& value);
    long Read(unsigned short& value);
    long Read(int& value);
    long Read(unsigned int& value);
    long Read(long& value);
    long Read(unsigned long& value);
    long Read(float& value);
    long Read(double& value);
    long Read(char* buffer, unsigned long count, unsigned long& countRead);

    long Write(signed char value);
    long Write(unsigned char value);
    long Write(bool value);
    long Write(short value);
    long Write(unsigned short value);
    long Write(int value);
    long Write(unsigned int value);
    long Write(long value);
    long Write(unsigned long value);
    long Write(float value);
    long Write(double value);
    long Write(const char* buffer, unsigned long count, unsigned long& countWritten);

private:
    long ReadLittle(unsigned char* bytes, unsigned count);
};
