# Runs make_sample_libraries into a fresh directory and checks the files against the two library
# formats: sizes, name records, shape headers and trailing bytes, the banner of another size in
# the middle, and bitmaps shared between the formats and cycled into the large libraries.
# Usage: cmake -DTOOL=<make_sample_libraries> -DOUT=<directory> -P check_sample_libraries.cmake

file(REMOVE_RECURSE "${OUT}")
execute_process(COMMAND "${TOOL}" --print-shop-count 13 --print-master-count 2 "${OUT}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_sample_libraries failed: ${status}")
endif()

function(expect what actual expected)
  if(NOT "${actual}" STREQUAL "${expected}")
    message(SEND_ERROR "${what}: got ${actual}, expected ${expected}")
  endif()
endfunction()

function(expect_size name expected)
  file(SIZE "${OUT}/${name}" size)
  expect("size of ${name}" "${size}" "${expected}")
endfunction()

# Reads count bytes at offset as lower-case hex into the variable named by out.
function(read_hex out name offset count)
  file(READ "${OUT}/${name}" hex OFFSET ${offset} LIMIT ${count} HEX)
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()

# 12 pictures; the shape file holds them as 577-byte records plus the 160 x 40 banner
# (4 + 20 x 40 + 1 = 805 bytes) as 7th of 13.
expect_size(GRSAMPLE.NAM 192)
expect_size(GRSAMPLE.DAT 6864)
expect_size(SAMPLE.SDR 208)
expect_size(SAMPLE.SHP 7729)
expect_size(GRBIG.NAM 208)
expect_size(GRBIG.DAT 7436)
expect_size(BIG.SDR 32)
expect_size(BIG.SHP 1154)

read_hex(name GRSAMPLE.NAM 0 16)  # HOUSE, blank-filled
expect("first Print Shop name" "${name}" "484f5553452020202020202020202020")
read_hex(name SAMPLE.SDR 96 16)   # BANNER, zero-filled
expect("7th PrintMaster name" "${name}" "42414e4e455200000000000000000000")
read_hex(name GRBIG.NAM 192 16)
expect("13th large Print Shop name" "${name}" "50494330303031332020202020202020")
read_hex(name BIG.SDR 16 16)
expect("2nd large PrintMaster name" "${name}" "50494330303030320000000000000000")

# The house: an empty top row, its roof peak two pixels wide at pixels 43 and 44 of row 6
# (bit 7 the leftmost pixel), the ground solid ink in row 49.
read_hex(row GRSAMPLE.DAT 0 11)
expect("house row 1" "${row}" "0000000000000000000000")
read_hex(row GRSAMPLE.DAT 55 11)
expect("house row 6" "${row}" "0000000000180000000000")
read_hex(row GRSAMPLE.DAT 528 11)
expect("house row 49" "${row}" "ffffffffffffffffffffff")

# Standard header 11, 52, 88, 0 and a trailing zero; the banner's header 20, 40, 160, 0.
foreach(check "0;0b345800" "576;00" "577;0b345800" "3462;1428a000" "4266;00" "4267;0b345800"
              "7728;00")
  list(GET check 0 offset)
  list(GET check 1 expected)
  string(LENGTH "${expected}" digits)
  math(EXPR count "${digits} / 2")
  read_hex(bytes SAMPLE.SHP ${offset} ${count})
  expect("SAMPLE.SHP at ${offset}" "${bytes}" "${expected}")
endforeach()

# The same picture is the same 572 bytes in both formats, and the large libraries cycle them.
read_hex(house GRSAMPLE.DAT 0 572)
read_hex(shape_house SAMPLE.SHP 4 572)
expect("house in the shape file" "${shape_house}" "${house}")
read_hex(big_house GRBIG.DAT 6864 572)
expect("13th large Print Shop graphic" "${big_house}" "${house}")
read_hex(sun GRSAMPLE.DAT 3432 572)
read_hex(shape_sun SAMPLE.SHP 4271 572)
expect("sun after the banner" "${shape_sun}" "${sun}")
