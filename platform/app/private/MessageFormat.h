// Constants of the flattened message layouts, shared by the codec and the
// field store.
//
// R5 ('FOB1'): a packed 17-byte header (magic, checksum, flattened size,
// what, flags), optional target and reply blocks, then fields (flags, type,
// count, data size, name length, name, data) and a 0x00 terminator, every
// integer in the writer's byte order.
//
// Native ('1FMH', host order only): a 68-byte header, 24-byte field headers,
// then a data area with each field's NUL-terminated name and its items.
#ifndef _MESSAGE_FORMAT_H
#define _MESSAGE_FORMAT_H

#include <climits>
#include <cstddef>

#include <SupportDefs.h>
#include <TypeConstants.h>

namespace BPrivate {

constexpr uint32 kR5Magic = 'FOB1';
constexpr uint32 kR5SwappedMagic = '1BOF';
constexpr uint32 kNativeMagic = '1FMH';
constexpr uint32 kNativeSwappedMagic = 'HMF1';

constexpr size_t kR5HeaderSize = 17;
// Magic, checksum and flattened size: enough to know the whole length.
constexpr size_t kR5SizePrefix = 12;
constexpr size_t kR5TerminatorSize = 1;
constexpr size_t kR5MinimumSize = kR5HeaderSize + kR5TerminatorSize;
constexpr size_t kR5TargetSize = 4;
constexpr size_t kR5ReplySize = 16;
constexpr uint8 kR5HeaderValid = 0x01;
constexpr uint8 kR5HeaderHasTarget = 0x02;
constexpr uint8 kR5HeaderHasReply = 0x04;

constexpr uint8 kR5FieldValid = 0x01;
constexpr uint8 kR5FieldMiniData = 0x02;
constexpr uint8 kR5FieldFixedSize = 0x04;
constexpr uint8 kR5FieldSingleItem = 0x08;
constexpr size_t kR5MaxNameLength = 255;
constexpr size_t kR5ItemLengthSize = 4;
constexpr size_t kR5ItemAlignment = 8;

constexpr size_t kNativeHeaderSize = 68;
constexpr size_t kNativeDataSizeOffset = 36;
constexpr size_t kNativeFieldCountOffset = 40;
constexpr size_t kNativeFieldHeaderSize = 24;
constexpr uint32 kNativeMessageValid = 0x01;
constexpr uint16 kNativeFieldFixedSize = 0x02;

// Every size of the R5 layout is a signed 32-bit number.
constexpr int64 kMaxFlatFieldSize = INT32_MAX / 2;
constexpr int64 kMaxFlatMessageSize = INT32_MAX;

// Messages inside messages: deeper input is refused rather than followed.
constexpr int32 kMaxNestingDepth = 64;

// A variable-size item as the R5 layout stores it: length, bytes, padding.
constexpr size_t r5_padded_item_size(size_t size)
{
	return (kR5ItemLengthSize + size + kR5ItemAlignment - 1) / kR5ItemAlignment * kR5ItemAlignment;
}

// How the items of a type are made of numbers, for byte swapping and for
// checking that an item can hold them.
enum class ItemLayout {
	kBytes,        // nothing to swap
	kWords,        // whole words of wordSize bytes
	kSingleNumber, // one number of 4 or 8 bytes (sizes of the writer's machine)
	kRef,          // int32 device, int64 directory, name bytes
	kMessage       // a flattened message, in whatever layout it has
};

struct TypeLayout
{
	type_code type;
	ItemLayout layout;
	size_t wordSize;
};

inline constexpr TypeLayout kTypeLayouts[] = {
    {B_INT16_TYPE, ItemLayout::kWords, 2},          {B_UINT16_TYPE, ItemLayout::kWords, 2},
    {B_INT32_TYPE, ItemLayout::kWords, 4},          {B_UINT32_TYPE, ItemLayout::kWords, 4},
    {B_FLOAT_TYPE, ItemLayout::kWords, 4},          {B_POINT_TYPE, ItemLayout::kWords, 4},
    {B_RECT_TYPE, ItemLayout::kWords, 4},           {B_INT64_TYPE, ItemLayout::kWords, 8},
    {B_UINT64_TYPE, ItemLayout::kWords, 8},         {B_DOUBLE_TYPE, ItemLayout::kWords, 8},
    {B_OFF_T_TYPE, ItemLayout::kWords, 8},          {B_SIZE_T_TYPE, ItemLayout::kSingleNumber, 0},
    {B_SSIZE_T_TYPE, ItemLayout::kSingleNumber, 0}, {B_TIME_TYPE, ItemLayout::kSingleNumber, 0},
    {B_POINTER_TYPE, ItemLayout::kSingleNumber, 0}, {B_REF_TYPE, ItemLayout::kRef, 0},
    {B_MESSAGE_TYPE, ItemLayout::kMessage, 0},
};

constexpr TypeLayout layout_of(type_code type)
{
	for (const TypeLayout& entry : kTypeLayouts) {
		if (entry.type == type)
			return entry;
	}
	return {type, ItemLayout::kBytes, 1};
}

// A ref item: device (4 bytes) and directory (8 bytes), then the name.
constexpr size_t kRefDeviceSize = 4;
constexpr size_t kRefDirectorySize = 8;
constexpr size_t kRefHeaderSize = kRefDeviceSize + kRefDirectorySize;

} // namespace BPrivate

#endif // _MESSAGE_FORMAT_H
