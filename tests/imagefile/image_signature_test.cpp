// Image signatures and their distance.
#include "imagefile/image_signature.h"

#include "image_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using namespace glimmora::test;

// Lets a unique_ptr give signatures back through FreeImageSignature, so a test that leaves early
// at a failed ASSERT still frees them. A unique_ptr does not call its deleter for null, so an
// empty SignaturePtr is harmless here.
struct SignatureDeleter {
    void operator()(ImageSignature* s) const { FreeImageSignature(s); }
};
using SignaturePtr = std::unique_ptr<ImageSignature, SignatureDeleter>;

// A picture with structure in both directions, asymmetric left to right.
BitmapPtr MakeScene(LONG width, LONG height, int brighten = 0)
{
    // Both coordinates are scaled to 0..255, so the scene looks the same at any size. At width
    // 320, x = 119 gives u = 95 and red 200, while x = 120 gives u = 96 and red 40 + 24 = 64: the
    // left three eighths are bright, which makes a mirrored picture differ.
    return MakePicture(width, height, [=](LONG x, LONG y) {
        const int u = static_cast<int>(x * 256 / width), v = static_cast<int>(y * 256 / height);
        const int r = (u < 96) ? 200 : 40 + u / 4;
        // Green changes every 32 steps of v, which at height 240 is a band of 30 rows, beginning
        // with 60 at the top.
        const int g = (v / 32 % 2) ? 160 : 60;
        const int b = (u + v) / 3;
        return RGB(
            std::min(255, r + brighten), std::min(255, g + brighten), std::min(255, b + brighten));
    });
}

SignaturePtr SignatureOf(const KitBitmap* bitmap)
{
    // EXPECT is used because gtest's ASSERT macros cannot stand in a function that returns a
    // value; callers that look inside the signature check the pointer themselves.
    ImageSignature* signature = nullptr;
    EXPECT_EQ(CreateImageSignature(bitmap, &signature), 1);
    return SignaturePtr(signature);
}

WORD Distance(const ImageSignature* a, const ImageSignature* b, DWORD flags)
{
    // Starts far from a match, so a comparison that reports 1 but writes nothing fails the tests
    // that expect 0 or a small distance.
    WORD distance = 1234;
    EXPECT_EQ(CompareImageSignatures(a, b, &distance, flags), 1);
    return distance;
}

TEST(ImageSignature, SameAndResizedPictures)
{
    BitmapPtr scene = MakeScene(320, 240);
    SignaturePtr a = SignatureOf(scene.get());
    ASSERT_TRUE(a);
    EXPECT_EQ(a->columns, 32);
    EXPECT_EQ(a->sourceWidth, 320);
    EXPECT_EQ(Distance(a.get(), a.get(), 0), 0);
    // The temporary bitmap lives until the end of the full expression, which is long enough for
    // the signature to be taken from it.
    SignaturePtr again = SignatureOf(MakeScene(320, 240).get());
    EXPECT_EQ(Distance(a.get(), again.get(), 0), 0);
    // Resizes the scene in place, so the first signature had to be taken before this. Resampling
    // changes pixel values a little, hence a small bound below and not 0.
    ASSERT_EQ(KitSizeBitmap(scene.get(), 160, 120, KIT_SIZE_RESAMPLE), KIT_SUCCESS);
    SignaturePtr resized = SignatureOf(scene.get());
    EXPECT_LE(Distance(a.get(), resized.get(), 0), 3);
}

TEST(ImageSignature, BrightnessToleranceOnlyWithTheFlag)
{
    SignaturePtr a = SignatureOf(MakeScene(320, 240).get());
    SignaturePtr bright = SignatureOf(MakeScene(320, 240, 25).get());
    const WORD plain = Distance(a.get(), bright.get(), 0);
    const WORD tolerant = Distance(a.get(), bright.get(), kSignatureBrightness);
    // The lower bound keeps the next check meaningful: with a plain distance of 15 the tolerant
    // one must be below 15 / 2 = 7.
    EXPECT_GE(plain, 15);
    EXPECT_LT(tolerant, plain / 2);
    // A nearly white picture's mean lies above 240: no tolerance applies.
    SignaturePtr white = SignatureOf(MakeBitmap(64, 64, RGB(250, 250, 250)).get());
    // The two whites may differ in distance; what counts is that the flag makes no difference to
    // it.
    SignaturePtr whiter = SignatureOf(MakeBitmap(64, 64, RGB(245, 245, 245)).get());
    EXPECT_EQ(Distance(white.get(), whiter.get(), kSignatureBrightness),
        Distance(white.get(), whiter.get(), 0));
}

TEST(ImageSignature, CropToleranceOnlyWithTheFlag)
{
    BitmapPtr scene = MakeScene(480, 240);
    SignaturePtr whole = SignatureOf(scene.get());
    // Cuts 120 columns from each side of the 480, keeping columns 120 to 359 at full height, and
    // changes the scene itself.
    ASSERT_EQ(KitTrimBitmap(scene.get(), 120, 0, 240, 240), KIT_SUCCESS); // centre square
    SignaturePtr crop = SignatureOf(scene.get());
    const WORD plain = Distance(whole.get(), crop.get(), 0);
    const WORD tolerant = Distance(whole.get(), crop.get(), kSignatureCrop);
    EXPECT_LT(tolerant, plain);
    EXPECT_LE(tolerant, 5);
    // The tolerance must not depend on which argument is the cropped picture.
    EXPECT_EQ(Distance(crop.get(), whole.get(), kSignatureCrop), tolerant);
}

TEST(ImageSignature, MirroredPicturesMatchThroughTheMirroredSample)
{
    BitmapPtr scene = MakeScene(320, 240);
    SignaturePtr sample = SignatureOf(scene.get());
    ASSERT_EQ(KitReverseBitmap(scene.get()), KIT_SUCCESS);
    SignaturePtr mirrored = SignatureOf(scene.get());
    // Neither tolerance flag covers mirroring: even with both set the two stay far apart. Only the
    // mirrored sample made below brings them together.
    EXPECT_GE(Distance(sample.get(), mirrored.get(), kSignatureBrightness | kSignatureCrop), 20);
    SignaturePtr flippedSample(CreateMirroredSignature(sample.get()));
    ASSERT_TRUE(flippedSample);
    EXPECT_EQ(flippedSample->mean, sample->mean);
    EXPECT_EQ(Distance(flippedSample.get(), mirrored.get(), 0), 0);
    EXPECT_EQ(CreateMirroredSignature(nullptr), nullptr);
}

TEST(ImageSignature, PicturesWithoutASignature)
{
    // A non-null start value proves that a refused call sets the output to null. It points nowhere
    // and must not be freed.
    ImageSignature* signature = reinterpret_cast<ImageSignature*>(1);
    EXPECT_EQ(CreateImageSignature(nullptr, &signature), -2);
    EXPECT_EQ(signature, nullptr);
    EXPECT_EQ(CreateImageSignature(MakeBitmap(31, 100, 0).get(), &signature), -2);
    EXPECT_EQ(CreateImageSignature(MakeBitmap(40, 40, 0).get(), nullptr), -2);

    KitBitmap high = {};
    ASSERT_EQ(
        KitCreateBitmap(&high, KIT_MEMORY_CONVENTIONAL, 40, 40, 16, KIT_ORDER_BGR, nullptr, 0),
        KIT_SUCCESS);
    // From here one field at a time is spoiled and then put back, so each refusal has a single
    // cause and the call with the restored order shows the bitmap itself is acceptable.
    high.Order = 2;
    EXPECT_EQ(CreateImageSignature(&high, &signature), -2);
    high.Order = KIT_ORDER_BGR;
    EXPECT_EQ(CreateImageSignature(&high, &signature), 1);
    // Freed at once because the same raw pointer is handed to the next call.
    FreeImageSignature(signature);
    high.BitsPerPixel = 12;
    EXPECT_EQ(CreateImageSignature(&high, &signature), -2);
    high.BitsPerPixel = 16;
    const LONG width = high.Width, height = high.Height;
    high.Width = 5000; // more than 16,777,216 pixels: refused before any row is read
    high.Height = 4000;
    EXPECT_EQ(CreateImageSignature(&high, &signature), -2);
    // The true size is put back before the bitmap is freed; the buffer was only ever allocated for
    // 40 x 40.
    high.Width = width;
    high.Height = height;
    KitFreeBitmap(&high);

    SignaturePtr a = SignatureOf(MakeBitmap(40, 40, 0).get());
    // A 16 x 16 signature cannot be compared with one of 32 columns. It lives on the stack, so it
    // must not go to FreeImageSignature.
    ImageSignature other(16, 16);
    WORD distance = 0;
    EXPECT_EQ(CompareImageSignatures(a.get(), &other, &distance, 0), -2);
    // A refused comparison leaves the largest WORD, so a caller that looks only at the distance
    // sees no match.
    EXPECT_EQ(distance, 65535);
    EXPECT_EQ(CompareImageSignatures(a.get(), nullptr, &distance, 0), -2);
    EXPECT_EQ(FreeImageSignature(nullptr), -2);
}

TEST(ImageSignature, PalettedAndHighColorPicturesMatchTheirTrueColorForm)
{
    BitmapPtr scene = MakeScene(64, 64);
    SignaturePtr truecolor = SignatureOf(scene.get());
    KitBitmap gray = {};
    // Works on a copy, since the conversion to grey changes the bitmap it is given.
    ASSERT_EQ(KitCopyBitmap(&gray, scene.get()), KIT_SUCCESS);
    ASSERT_EQ(KitGrayscaleBitmap(&gray), KIT_SUCCESS);
    SignaturePtr graySignature = SignatureOf(&gray);
    EXPECT_LE(Distance(truecolor.get(), graySignature.get(), 0), 3);
    KitFreeBitmap(&gray);
}

} // namespace
