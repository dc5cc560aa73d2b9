// slideshow/model/effect_catalog.cpp
//
// The 188 effects of the imaging kit's effect painter with their default timing, and the
// rule that adapts an effect's grain and delay to the size it is painted at. The row index
// is the position an effect file's records are matched by.
#include "slideshow/model/effect_catalog.h"

#include <cmath>
#include <iterator>

namespace {

// code, grain, delay, measure, formula, reserved, factor, transition grain, transition
// delay, name, reserved
const EffectCatalogRow kRows[] = {
    { 1000, 1, 0, 0, 0, 0, 1.0, 1, 0, "Normal (none)", 0 },
    { 2000, 1, 10, 0, 0, 0, 1.0, 1, 10, "Wipe left to right", 0 },
    { 2001, 1, 10, 0, 0, 0, 1.0, 1, 10, "Wipe right to left", 0 },
    { 2002, 1, 10, 1, 0, 0, 1.0, 1, 10, "Wipe top to bottom", 0 },
    { 2003, 1, 10, 1, 0, 0, 1.0, 1, 10, "Wipe bottom to top", 0 },
    { 2004, 2, 10, 5, 0, 0, 1.0, 2, 10, "Wipe left-top to right-bottom", 0 },
    { 2005, 2, 10, 5, 0, 0, 1.0, 2, 10, "Wipe left-bottom to right-top", 0 },
    { 2006, 2, 10, 5, 0, 0, 1.0, 2, 10, "Wipe right-top to left-bottom", 0 },
    { 2007, 2, 10, 5, 0, 0, 1.0, 2, 10, "Wipe right-bottom to left-top", 0 },
    { 2008, 10, 10, 0, 3, 0, 1.0, 10, 10, "Wipe horz interlace left to right twice", 0 },
    { 2009, 10, 10, 1, 3, 0, 1.0, 10, 10, "Wipe vert interlace top to bottom twice", 0 },
    { 2010, 10, 10, 0, 3, 0, 1.0, 10, 10, "Wipe horz interlace left to righ & back", 0 },
    { 2011, 10, 10, 1, 3, 0, 1.0, 10, 10, "Wipe vert interlace top to bottom & back", 0 },
    { 2012, 10, 20, 0, 3, 0, 1.0, 10, 20, "Wipe vert interlace left to right twice", 0 },
    { 2013, 10, 20, 0, 3, 0, 1.0, 10, 20, "Wipe vert interlace right to left twice", 0 },
    { 2014, 10, 20, 1, 3, 0, 1.0, 10, 20, "Wipe horz interlace top to bottom twice", 0 },
    { 2015, 10, 20, 1, 3, 0, 1.0, 10, 20, "Wipe horz interlace bottom to top twice", 0 },
    { 2016, 10, 20, 0, 3, 0, 1.0, 10, 20, "Wipe vert interlace left to right & back", 0 },
    { 2017, 10, 20, 0, 3, 0, 1.0, 10, 20, "Wipe vert interlace right to left & back", 0 },
    { 2018, 10, 20, 1, 3, 0, 1.0, 10, 20, "Wipe horz interlace top to bottom & back", 0 },
    { 2019, 10, 20, 1, 3, 0, 1.0, 10, 20, "Wipe horz interlace bottom to top & back", 0 },
    { 2020, 10, 20, 0, 3, 0, 1.0, 10, 20, "Wipe horz interlace left to right & rigt to left", 0 },
    { 2021, 10, 20, 1, 3, 0, 1.0, 10, 20, "Wipe vert interlace top to bottom & bottom to top", 0 },
    { 2022, 10, 20, 0, 3, 0, 1.0, 10, 20, "Wipe vert interlace left & right to center", 0 },
    { 2023, 10, 20, 0, 3, 0, 1.0, 10, 20, "Wipe vert interlace center to left & right", 0 },
    { 2024, 10, 20, 1, 3, 0, 1.0, 10, 20, "Wipe horz interlace top & bottom to center", 0 },
    { 2025, 10, 20, 1, 3, 0, 1.0, 10, 20, "Wipe horz interlace center to top & bottom", 0 },
    { 2026, 10, 20, 0, 3, 0, 1.0, 10, 20, "Wipe vert interlace left to right to center & back", 0 },
    { 2027, 10, 20, 0, 3, 0, 1.0, 10, 20, "Wipe vert interlace center to left to right & back", 0 },
    { 2028, 10, 20, 1, 3, 0, 1.0, 10, 20, "Wipe horz interlace top & bottom to center & back", 0 },
    { 2029, 10, 20, 1, 3, 0, 1.0, 10, 20, "Wipe horz interlace center to top & bottom & back", 0 },
    { 2030, 2, 1, 0, 0, 0, 1.0, 2, 1, "Wipe 2-way L-Top & R-Btm to center", 0 },
    { 2031, 2, 1, 0, 0, 0, 1.0, 2, 1, "Wipe 2-way L-Btm & R-Top to center", 0 },
    { 2032, 1, 20, 0, 0, 0, 1.0, 1, 20, "Wipe 2-way center L-Top & R-Btm", 0 },
    { 2033, 1, 20, 0, 0, 0, 1.0, 1, 20, "Wipe 2-way center L-Btm & R-Top", 0 },
    { 2034, 1, 20, 1, 0, 0, 1.0, 1, 20, "Wipe 2-way L-Btm & R-Btm to top", 0 },
    { 2035, 1, 20, 1, 0, 0, 1.0, 1, 20, "Wipe 2-way L-Top & R-Top to bottom", 0 },
    { 2036, 1, 20, 1, 0, 0, 1.0, 1, 20, "Wipe 2-way R-Top & R-Btm to left", 0 },
    { 2037, 1, 20, 1, 0, 0, 1.0, 1, 20, "Wipe 2-way L-Top & L-Btm to right", 0 },
    { 2038, 1, 20, 0, 0, 0, 1.0, 1, 20, "Wipe 2-way left down & rigt up", 0 },
    { 2039, 1, 20, 1, 0, 0, 1.0, 1, 20, "Wipe 2-way left to right & rigt to left", 0 },
    { 2040, 1, 20, 3, 0, 0, 1.0, 1, 20, "Wipe 4-way corners out", 0 },
    { 3000, 1, 5, 3, 3, 0, 1.0, 1, 5, "Wipe rectangle in", 0 },
    { 3001, 1, 5, 3, 3, 0, 1.0, 1, 5, "Wipe rectangle out", 0 },
    { 3002, 10, 80, 3, 3, 0, 1.0, 10, 80, "Wipe rectangle interlace in then in", 0 },
    { 3003, 10, 80, 3, 3, 0, 1.0, 10, 80, "Wipe rectangle interlace out then out", 0 },
    { 3004, 10, 80, 3, 3, 0, 1.0, 10, 80, "Wipe rectangle interlace in then out", 0 },
    { 3005, 10, 80, 3, 3, 0, 1.0, 10, 80, "Wipe rectangle interlace out then in", 0 },
    { 4000, 2, 1, 6, 0, 0, 4.0, 2, 1, "Wipe circle center CW from left", 0 },
    { 4001, 2, 1, 6, 0, 0, 4.0, 2, 1, "Wipe circle center CCW from left", 0 },
    { 4002, 2, 1, 6, 0, 0, 1.0, 2, 1, "Wipe circle center CW from right", 0 },
    { 4003, 2, 1, 6, 0, 0, 1.0, 2, 1, "Wipe circle center CCW from right", 0 },
    { 4004, 2, 1, 6, 0, 0, 1.0, 2, 1, "Wipe circle center CW from top", 0 },
    { 4005, 2, 1, 6, 0, 0, 1.0, 2, 1, "Wipe circle center CCW from top", 0 },
    { 4006, 2, 1, 6, 0, 0, 1.0, 2, 1, "Wipe circle center CW from bottom", 0 },
    { 4007, 2, 1, 6, 0, 0, 1.0, 2, 1, "Wipe circle center CCW from bottom", 0 },
    { 4008, 2, 1, 6, 0, 0, 1.0, 2, 1, "Wipe circle left CCW from bottom", 0 },
    { 4009, 2, 1, 6, 0, 0, 1.0, 2, 1, "Wipe circle left CW from top", 0 },
    { 4010, 2, 1, 6, 0, 0, 1.0, 2, 1, "Wipe circle right CW from bottom", 0 },
    { 4011, 2, 1, 6, 0, 0, 1.0, 2, 1, "Wipe circle right CCW from top", 0 },
    { 4012, 2, 1, 6, 0, 0, 1.0, 2, 1, "Wipe circle top CCW from left", 0 },
    { 4013, 2, 1, 6, 0, 0, 1.0, 2, 1, "Wipe circle top CW from right", 0 },
    { 4014, 2, 1, 6, 0, 0, 1.0, 2, 1, "Wipe circle bottom CW from left", 0 },
    { 4015, 2, 1, 6, 0, 0, 1.0, 2, 1, "Wipe circle bottom CÑW from right", 0 },
    { 4016, 2, 1, 6, 0, 0, 1.0, 2, 1, "Wipe circle 2-way center CW from left & right", 0 },
    { 4017, 2, 1, 6, 0, 0, 1.0, 2, 1, "Wipe circle 2-way center CCW from left & right", 0 },
    { 4018, 2, 1, 6, 0, 0, 1.0, 2, 1, "Wipe circle 2-way center CW from top & bottom", 0 },
    { 4019, 2, 1, 6, 0, 0, 1.0, 2, 1, "Wipe circle 2-way center CCW from left & right", 0 },
    { 4020, 2, 1, 6, 0, 0, 1.0, 2, 1, "Wipe circle 2-way left CW down & CCW up", 0 },
    { 4021, 2, 1, 6, 0, 0, 1.0, 2, 1, "Wipe circle 2-way left CCW up & CW down", 0 },
    { 4022, 2, 1, 6, 0, 0, 1.0, 2, 1, "Wipe circle 2-way right CCW down & CW up", 0 },
    { 4023, 2, 1, 6, 0, 0, 1.0, 2, 1, "Wipe circle 2-way right CW up & CCW down", 0 },
    { 4024, 2, 1, 6, 0, 0, 1.0, 2, 1, "Wipe circle 2-way top CCW from left & CW from right", 0 },
    { 4025, 2, 1, 6, 0, 0, 1.0, 2, 1, "Wipe circle 2-way top CW to left & CCW to right", 0 },
    { 4026, 2, 1, 6, 0, 0, 1.0, 2, 1, "Wipe circle 2-way bottom CW from left & CCW from right", 0 },
    { 4027, 2, 1, 6, 0, 0, 1.0, 2, 1, "Wipe circle 2-way bottom CCW to left & CW to right", 0 },
    { 4028, 2, 1, 6, 0, 0, 1.0, 2, 1, "Wipe circle 4-way center 1", 0 },
    { 4029, 2, 1, 6, 0, 0, 1.0, 2, 1, "Wipe circle 4-way center 2", 0 },
    { 5000, 5, 1, 4, 0, 0, 1.0, 5, 1, "Push right to left", 0 },
    { 5001, 5, 1, 4, 0, 0, 1.0, 5, 1, "Push left to right", 0 },
    { 5002, 5, 1, 4, 0, 0, 1.0, 5, 1, "Push bottom to top", 0 },
    { 5003, 5, 1, 4, 0, 0, 1.0, 5, 1, "Push top to bottom", 0 },
    { 5004, 5, 1, 4, 0, 0, 1.0, 5, 1, "Push 2way top right to left & btm left to right", 0 },
    { 5005, 5, 1, 4, 0, 0, 1.0, 5, 1, "Push 2way top left to right & btm right to left", 0 },
    { 5006, 5, 1, 4, 0, 0, 1.0, 5, 1, "Push 2way left btm to top & right top to btm", 0 },
    { 5007, 5, 1, 4, 0, 0, 1.0, 5, 1, "Push 2way left top to btm & right btm to top", 0 },
    { 6000, 5, 1, 0, 0, 0, 1.0, 5, 1, "Slide right to left", 0 },
    { 6001, 5, 1, 0, 0, 0, 1.0, 5, 1, "Slide left to right", 0 },
    { 6002, 5, 1, 1, 0, 0, 1.0, 5, 1, "Slide bottom to top", 0 },
    { 6003, 5, 1, 1, 0, 0, 1.0, 5, 1, "Slide top to bottom", 0 },
    { 6004, 5, 1, 2, 0, 0, 1.0, 5, 1, "Slide L-top to R-bottom", 0 },
    { 6005, 5, 1, 2, 0, 0, 1.0, 5, 1, "Slide R-top to L-bottom", 0 },
    { 6006, 5, 1, 2, 0, 0, 1.0, 5, 1, "Slide L-bottom to R-top", 0 },
    { 6007, 5, 1, 2, 0, 0, 1.0, 5, 1, "Slide R-bottom to L-top", 0 },
    { 6008, 10, 1, 0, 0, 0, 1.0, 10, 1, "Slide interlace left to right & right to left", 0 },
    { 6009, 10, 1, 1, 0, 0, 1.0, 10, 1, "Slide interlace top to btm & btm to top", 0 },
    { 6010, 5, 1, 0, 0, 0, 1.0, 5, 1, "Slide 2way top right to left & btm left to right", 0 },
    { 6011, 5, 1, 0, 0, 0, 1.0, 5, 1, "Slide 2way top left to right & btm right to left", 0 },
    { 6012, 5, 1, 1, 0, 0, 1.0, 5, 1, "Slide 2way left btm to top & right top to btm", 0 },
    { 6013, 5, 1, 1, 0, 0, 1.0, 5, 1, "Slide 2way left top to btm & right btm to top", 0 },
    { 7000, 3, 5, 0, 0, 0, 1.0, 3, 5, "Roll left to right", 0 },
    { 7001, 3, 5, 0, 0, 0, 1.0, 3, 5, "Roll right to left", 0 },
    { 7002, 1, 5, 1, 0, 0, 1.0, 1, 5, "Roll top to bottom", 0 },
    { 7003, 1, 5, 1, 0, 0, 1.0, 1, 5, "Roll bottom to top", 0 },
    { 7004, 3, 5, 0, 0, 0, 1.0, 3, 5, "Roll 2way top left to right & btm right to left", 0 },
    { 7005, 3, 5, 0, 0, 0, 1.0, 3, 5, "Roll 2way top right to left & btm left to right", 0 },
    { 7006, 1, 5, 1, 0, 0, 1.0, 1, 5, "Roll 2way left btm to top & right top to btm", 0 },
    { 7007, 1, 5, 1, 0, 0, 1.0, 1, 5, "Roll 2way left top to btm & right btm to top", 0 },
    { 8000, 5, 1, 0, 2, 0, 1.0, 5, 1, "Rotate left to right", 0 },
    { 8001, 5, 1, 0, 2, 0, 1.0, 5, 1, "Rotate right to left", 0 },
    { 8002, 5, 1, 1, 2, 0, 1.0, 5, 1, "Rotate top to bottom", 0 },
    { 8003, 5, 1, 1, 2, 0, 1.0, 5, 1, "Rotate bottom to top", 0 },
    { 9000, 10, 1, 1, 1, 0, 1.0, 10, 1, "Zoom to center", 0 },
    { 9001, 5, 1, 2, 1, 0, 0.5, 5, 1, "Zoom from center", 0 },
    { 10000, 5, 5, 1, 1, 0, 0.5, 5, 5, "Drip top to bottom", 0 },
    { 10001, 5, 5, 1, 1, 0, 0.5, 5, 5, "Drip bottom to top", 0 },
    { 10002, 5, 0, 0, 1, 0, 0.5, 5, 0, "Drip left to right", 0 },
    { 10003, 5, 0, 0, 1, 0, 0.5, 5, 0, "Drip right to left", 0 },
    { 11000, 20, 5, -1, -1, 0, 1.0, 20, 5, "Blind top to bottom", 0 },
    { 11001, 20, 5, -1, -1, 0, 1.0, 20, 5, "Blind left to right", 0 },
    { 11002, 20, 20, 0, 1, 0, 1.0, 20, 20, "Blind growing left to right", 0 },
    { 11003, 20, 20, 0, 1, 0, 1.0, 20, 20, "Blind growing right to left", 0 },
    { 11004, 20, 20, 1, 1, 0, 1.0, 20, 20, "Blind growing top to bottom", 0 },
    { 11005, 20, 20, 1, 1, 0, 1.0, 20, 20, "Blind growing bottom to top", 0 },
    { 11006, 20, 1, -1, -1, 0, 1.0, 20, 1, "Blind 2wah top to btm & left to right", 0 },
    { 12000, 10, 5, 0, 0, 0, 1.0, 10, 5, "Random bars right to left", 0 },
    { 12001, 10, 5, 0, 0, 0, 1.0, 10, 5, "Random bars left to right", 0 },
    { 12002, 10, 5, 1, 0, 0, 1.0, 10, 5, "Random bars bottom to top", 0 },
    { 12003, 10, 5, 1, 0, 0, 1.0, 10, 5, "Random bars top to bottom", 0 },
    { 12004, 10, 10, -1, -1, 0, 1.0, 10, 10, "Random lines", 0 },
    { 12005, 2, 0, -1, -1, 0, 2.0, 2, 0, "Random blocks", 0 },
    { 12006, 10, 5, 1, 0, 0, 1.0, 10, 5, "Random blocks right to left", 0 },
    { 12007, 10, 5, 1, 0, 0, 1.0, 10, 5, "Random blocks left to right", 0 },
    { 12008, 10, 5, 0, 0, 0, 1.0, 10, 5, "Random blocks bottom to top", 0 },
    { 12009, 10, 5, 0, 0, 0, 1.0, 10, 5, "Random blocks top to bottom", 0 },
    { 13000, 10, 10, 0, 0, 0, 1.0, 10, 10, "Checkerboard top to bottom", 0 },
    { 13001, 10, 10, 0, 0, 0, 1.0, 10, 10, "Checkerboard bottom to top", 0 },
    { 13002, 10, 10, 0, 0, 0, 1.0, 10, 10, "Checkerboard left to right", 0 },
    { 13003, 10, 10, 0, 0, 0, 1.0, 10, 10, "Checkerboard right to left", 0 },
    { 13004, 10, 10, 0, 0, 0, 1.0, 10, 10, "Checkerboard top to btm then btm to top", 0 },
    { 13005, 10, 10, 0, 0, 0, 1.0, 10, 10, "Checkerboard btm to top then top to btm", 0 },
    { 13006, 10, 10, 0, 0, 0, 1.0, 10, 10, "Checkerboard left to right then right to left", 0 },
    { 13007, 10, 10, 0, 0, 0, 1.0, 10, 10, "Checkerboard right to left then left to right", 0 },
    { 14000, 20, 10, 0, 0, 0, 1.0, 20, 10, "Block top to bottom", 0 },
    { 14001, 20, 10, 0, 0, 0, 1.0, 20, 10, "Block bottom to top", 0 },
    { 14002, 20, 10, 0, 0, 0, 1.0, 20, 10, "Block left to right", 0 },
    { 14003, 20, 10, 0, 0, 0, 1.0, 20, 10, "Block right to left", 0 },
    { 14004, 20, 10, 0, 0, 0, 1.0, 20, 10, "Block swirl CW to center", 0 },
    { 14005, 20, 10, 0, 0, 0, 1.0, 20, 10, "Block swirl CW from center", 0 },
    { 14006, 20, 10, 0, 0, 0, 1.0, 20, 10, "Block swirl CCW to center", 0 },
    { 14007, 20, 10, 0, 0, 0, 1.0, 20, 10, "Block swirl CCW from center", 0 },
    { 16000, 1, 5, 6, 0, 0, 1.0, 1, 5, "Ellipse center in", 0 },
    { 16001, 1, 5, 6, 0, 0, 1.0, 1, 5, "Ellipse center out", 0 },
    { 16002, 1, 5, 6, 0, 0, 1.0, 1, 5, "Ellipse left in", 0 },
    { 16003, 1, 5, 6, 0, 0, 1.0, 1, 5, "Ellipse left out", 0 },
    { 16004, 1, 5, 6, 0, 0, 1.0, 1, 5, "Ellipse right in", 0 },
    { 16005, 1, 5, 6, 0, 0, 1.0, 1, 5, "Ellipse right out", 0 },
    { 16006, 1, 5, 6, 0, 0, 1.0, 1, 5, "Ellipse top in", 0 },
    { 16007, 1, 5, 6, 0, 0, 1.0, 1, 5, "Ellipse top out", 0 },
    { 16008, 1, 5, 6, 0, 0, 1.0, 1, 5, "Ellipse bottom in", 0 },
    { 16009, 1, 5, 6, 0, 0, 1.0, 1, 5, "Ellipse bottom out", 0 },
    { 16010, 5, 10, 6, 0, 0, 1.0, 5, 10, "Ellipse center interlace in then in", 0 },
    { 16011, 5, 10, 6, 0, 0, 1.0, 5, 10, "Ellipse center interlace out then out", 0 },
    { 16012, 5, 10, 6, 0, 0, 1.0, 5, 10, "Ellipse center interlace in then out", 0 },
    { 16013, 5, 10, 6, 0, 0, 1.0, 5, 10, "Ellipse center interlace out then in", 0 },
    { 16014, 5, 10, 6, 0, 0, 1.0, 5, 10, "Ellipse left interlace in then in", 0 },
    { 16015, 5, 10, 6, 0, 0, 1.0, 5, 10, "Ellipse left interlace out then out", 0 },
    { 16016, 5, 10, 6, 0, 0, 1.0, 5, 10, "Ellipse left interlace in then out", 0 },
    { 16017, 5, 10, 6, 0, 0, 1.0, 5, 10, "Ellipse left interlace out then in", 0 },
    { 16018, 5, 10, 6, 0, 0, 1.0, 5, 10, "Ellipse right interlace in then in", 0 },
    { 16019, 5, 10, 6, 0, 0, 1.0, 5, 10, "Ellipse right interlace out then out", 0 },
    { 16020, 5, 10, 6, 0, 0, 1.0, 5, 10, "Ellipse right interlace in then out", 0 },
    { 16021, 5, 10, 6, 0, 0, 1.0, 5, 10, "Ellipse right interlace out then in", 0 },
    { 16022, 5, 10, 6, 0, 0, 1.0, 5, 10, "Ellipse top interlace in then in", 0 },
    { 16023, 5, 10, 6, 0, 0, 1.0, 5, 10, "Ellipse top interlace out then out", 0 },
    { 16024, 5, 10, 6, 0, 0, 1.0, 5, 10, "Ellipse top interlace in then out", 0 },
    { 16025, 5, 10, 6, 0, 0, 1.0, 5, 10, "Ellipse top interlace out then in", 0 },
    { 16026, 5, 10, 6, 0, 0, 1.0, 5, 10, "Ellipse bottom interlace in then in", 0 },
    { 16027, 5, 10, 6, 0, 0, 1.0, 5, 10, "Ellipse bottom interlace out then out", 0 },
    { 16028, 5, 10, 6, 0, 0, 1.0, 5, 10, "Ellipse bottom interlace in then out", 0 },
    { 16029, 5, 10, 6, 0, 0, 1.0, 5, 10, "Ellipse bottom interlace out then in", 0 },
    { 16030, 5, 10, 6, 0, 0, 1.0, 5, 10, "Ellipse left right interlace", 0 },
    { 16031, 5, 10, 6, 0, 0, 1.0, 5, 10, "Ellipse top bottom interlace", 0 },
    { 16032, 1, 5, 6, 0, 0, 1.0, 1, 5, "Ellipse 2way left right out", 0 },
    { 16033, 1, 5, 6, 0, 0, 1.0, 1, 5, "Ellipse 2way left right in", 0 },
    { 16034, 1, 5, 6, 0, 0, 1.0, 1, 5, "Ellipse 2way top bottom out", 0 },
    { 16035, 1, 5, 6, 0, 0, 1.0, 1, 5, "Ellipse 2way top bottom in", 0 },
    { -1, 1, 0, 0, 0, 0, 1.0, 1, 0, "Random", 0 },
};

// GetEffectCatalog hands out a bare pointer, and Complete in effect_files.cpp indexes it up to
// kEffectCatalogSize, so with a row missing it would read past the end. The check catches a wrong
// count but not a changed order: moving a row would fill a missing record of an effect file with a
// different effect.
static_assert(std::size(kRows) == kEffectCatalogSize, "the catalogue has 188 rows");

// The size an effect's step count follows (0 width, 1 height, 2 the smaller, 3 the larger,
// 4 the sum, 5 the diagonal, 6 the geometric mean).
double Measure(int measure, DWORD w, DWORD h)
{
    // The sides become doubles before any arithmetic, because DWORD products wrap: 65536 * 65536
    // would be 0 in 32 bits, while as a double it is 4294967296 with the root 65536.
    const double dw = w;
    const double dh = h;
    switch (measure) {
    case 0:
        return dw;
    case 1:
        return dh;
    case 2:
        return dw < dh ? dw : dh;
    case 3:
        return dw > dh ? dw : dh;
    case 4:
        return dw + dh;
    case 5:
        return std::floor(std::sqrt(dw * dw + dh * dh) + 0.5);
    case 6:
        // The side of a square with the same area: 800 x 600 gives the root of 480000, about
        // 692.8, rounded to 693. One side of 0 makes the whole measure 0, unlike the sum or the
        // diagonal.
        return std::floor(std::sqrt(dw * dh) + 0.5);
    // Measure -1 lands here. The five rows that have it also have formula -1, and
    // ScaleEffectTiming returns before it measures them.
    default:
        return 0;
    }
}

// The step count of an effect at size m with the given grain.
double Steps(const EffectCatalogRow& row, double m, DWORD grain)
{
    const double g = grain;
    const double f = row.factor;
    switch (row.formula) {
    case 0:
        // One step for each grain of the measure, times the factor. Width 800 with grain 1 and
        // factor 1 gives 800 steps; code 4000 at 800 x 600, with grain 2 and factor 4, gives 693 /
        // 2 * 4 = 1386.
        return std::floor(m / g * f + 0.5);
    case 1:
        // The count grows with the square of the size. Code 11002 with grain 20 and width 800
        // gives 40 * 40 = 1600 steps; code 9001 with grain 5, a smaller side of 600 and factor 0.5
        // gives 120 * 120 / 2 = 7200.
        return std::floor((m / g) * (m / g) * f + 0.5);
    case 2:
        // The grain plays no part here, so a rotation over a width of 800 has 800 steps whatever
        // grain is set.
        return std::floor(m * f + 0.5);
    case 3:
        // Half the grains, with an odd middle one counted as a step of its own: 50 pixels at grain
        // 10 are 5 grains and give (5 + 1) / 2 = 3, while 800 pixels at grain 10 give 40.5, cut to
        // 40. With factor 1, a measure below one grain gives 0.
        return std::trunc((m / g * f + 1) * 0.5);
    default:
        return 0;
    }
}

int ToInt(double v)
{
    // Converting a double too large for int is undefined in C++, so the limit is tested before the
    // cast. Formula 1 with grain 1, factor 1 and a measure of 65536 gives 4294967296 steps, which
    // become 2147483647. The lower end needs no test, since sizes are unsigned and the table's
    // factors positive.
    return v > 2147483647.0 ? 2147483647 : static_cast<int>(v);
}

} // namespace

// The pointer carries no length, so callers must stop at kEffectCatalogSize. Index and code are
// different things: index 0 is code 1000, code 3000 is at index 42, and the last index, 187, is
// the Random row with code -1.
const EffectCatalogRow* GetEffectCatalog()
{
    return kRows;
}

const EffectCatalogRow* FindCatalogRow(const EffectKey& key)
{
    // Keys of another kind are refused before their code is looked at, because a number in such a
    // key could otherwise match a kit row by chance.
    if (key.kind != kEffectKindKit || !key.IsNumeric())
        return nullptr;
    for (const EffectCatalogRow& row : kRows) {
        // A kit key that holds -1 matches the last row, Random, and so differs from an unknown
        // code, which runs through the whole table and gives null.
        if (row.code == key.GetCode())
            return &row;
    }
    return nullptr;
}

// The row supplies code, measure, formula and factor, but not its default timing: grain and delay
// come in as the values in force and are replaced in place. The order matters: the grain is scaled
// first, the step counts are taken with the new grain, and the delay follows from them. Calling
// this again with its own results scales them a second time.
void ScaleEffectTiming(const EffectCatalogRow& row, DWORD sourceWidth, DWORD sourceHeight,
    DWORD targetWidth, DWORD targetHeight, DWORD& grain, DWORD& delay)
{
    // These are the five rows with measure and formula -1. Carried on, they would measure 0 at any
    // size and lose their timing: code 12004 with grain 10 and delay 10 would end with grain 1 and
    // delay 0.
    switch (row.code) {
    case 11000:
    case 11001:
    case 11006:
    case 12004:
    case 12005:
        return;
    default:
        break;
    }
    const int ms = ToInt(Measure(row.measure, sourceWidth, sourceHeight));
    const int mt = ToInt(Measure(row.measure, targetWidth, targetHeight));
    // The reference for the delay, whose last factor is mr / ms: 1 for a source of 800 x 600, one
    // half for 1600 x 1200 and 2 for 400 x 300.
    const int mr = ToInt(Measure(row.measure, 800, 600));

    // MulDiv multiplies in 64 bits and rounds to the nearest integer: grain 10 from width 400 to
    // 800 becomes 20. With ms 0 it returns -1, which the next line turns into 1.
    int g = MulDiv(static_cast<int>(grain), mt, ms);
    // Keeps the grain between 1 and 256. A grain of 1 going from width 3200 to 800 would round to
    // 0, and Steps would then divide by it.
    g = g < 1 ? 1 : (g > 256 ? 256 : g);
    grain = static_cast<DWORD>(g);

    // For code 2008 from width 400 to 800, with the grain scaled from 10 to 20, ss is (20 + 1) /
    // 2, cut to 10, and st is (40 + 1) / 2, cut to 20.
    const int ss = ToInt(Steps(row, ms, grain));
    const int st = ToInt(Steps(row, mt, grain));
    // The delay is multiplied by st / ss and then by mr / ms. In the case above a delay of 10
    // becomes 10 * 20 / 10 = 20, then 20 * 800 / 400 = 40. If ss is 0, the inner -1 stays negative
    // through the outer call, so the test below still sees it.
    int d = MulDiv(MulDiv(static_cast<int>(delay), st, ss), mr, ms);
    // A size that measures 0 makes MulDiv give -1: the ratio is unbounded, so the time limit
    // below decides, and without steps there is nothing to wait for.
    if (d < 0)
        d = st > 0 ? 10000 / st : 0;
    // Code 2000 from 800 x 600 to 1600 x 1200 with grain 1 and delay 10 gets grain 2, st 800 and d
    // 20; the product 16000 is over the limit, so d becomes 10000 / 800 = 12. The product is taken
    // in 64 bits because two large ints would overflow. More than 10000 steps leave a delay of 0.
    if (st > 0 && static_cast<long long>(d) * st > 10000)
        d = 10000 / st;
    delay = static_cast<DWORD>(d);
}
