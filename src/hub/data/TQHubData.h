/*
 * Holds hub answers in memory as plain aggregates that hand their own fields to a visitor. The
 * reader passes a default-built record to its static Visit, which calls the visitor with a key and
 * a reference to the matching member; the visitor looks the key up in the JSON object and assigns
 * the converted value. Nested records and list elements go through the same steps with their own
 * Visit, so one call on an outer record walks the whole tree, with the error path and the failed
 * flag kept in a context the levels share. Consumers must test optionals and shared pointers
 * before use, or go through TextOr for text.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The hub's data records: plain structs whose field names are the JSON keys of the hub API,
// letter for letter. HubRecordReader fills them; each record lists its fields once, in Visit, in
// the order of the API's documentation.
//
// Field types: a string is `Text`, absent (std::nullopt) apart from empty; a list or a nested
// record is absent when the key was missing or JSON null. Bools default to false, ints to 0.
namespace TQHubData {

using Text = std::optional<std::string>;
// Has three states: a missing key or null gives nullopt, [] gives a present vector of size 0, and
// anything longer a filled one. Testing the optional alone therefore doesn't show that there is an
// element to read. After a lenient read the positions may differ from the JSON: when element 1 of
// 3 is refused, the vector has 2 elements and the JSON's element 2 sits at index 1.
template <typename T>
using List = std::optional<std::vector<T>>;
// Nested records are shared: the details page keeps one record and adds to it later.
template <typename T>
using Nested = std::shared_ptr<T>;

// The bools can't tell "the hub said false" from "the hub said nothing": both read as false. Only
// the record as a whole can be seen to be missing, through the null Nested pointer that holds it.
struct TQAssetStateRulesThread {
    bool canEdit = false;
    bool isLocked = false;
    Text chipState;
    bool isSandbox = false;
    bool canPublish = false;
    std::int32_t filledDots = 0;
    bool isArchived = false;
    Text stateLabel;
    bool isSuspended = false;
    std::int32_t sandboxDots = 0;
    std::int32_t productionDots = 0;
    bool showVisibility = false;
    Text stateShortName;
    bool canSubmitReview = false;
    bool canReplaceUpload = false;

    // A new field takes two edits, the member above and a line in here. Without the line the code
    // still compiles, but the field keeps its default after a read and no error is recorded. R is
    // a template parameter so that a const record can be visited too; the visitor then gets const
    // references.
    template <typename V, typename R>
    static void Visit(V& v, R& r) {
        // The string, not the member's name, is what the reader looks up, so renaming the member
        // alone doesn't change the JSON key. The order of the calls shows in strict reads: if
        // canEdit and filledDots both hold values that are refused, the error names canEdit, and
        // filledDots is never looked up.
        v("canEdit", r.canEdit);
        v("isLocked", r.isLocked);
        v("chipState", r.chipState);
        v("isSandbox", r.isSandbox);
        v("canPublish", r.canPublish);
        v("filledDots", r.filledDots);
        v("isArchived", r.isArchived);
        v("stateLabel", r.stateLabel);
        v("isSuspended", r.isSuspended);
        v("sandboxDots", r.sandboxDots);
        v("productionDots", r.productionDots);
        v("showVisibility", r.showVisibility);
        v("stateShortName", r.stateShortName);
        v("canSubmitReview", r.canSubmitReview);
        v("canReplaceUpload", r.canReplaceUpload);
    }
};

// The same keys with ints in place of bools; declared for completeness, read by nothing.
struct TQAssetStateRulesListing {
    // As an int the flag keeps the number it was given, where the bool of TQAssetStateRulesThread
    // folds it: by the reader's Whole and Nonzero rules a 2 stays 2 here and becomes true there.
    // The two structs are unrelated types, so neither can stand in for the other in a Nested
    // field.
    std::int32_t canEdit = 0;
    std::int32_t isLocked = 0;
    Text chipState;
    std::int32_t isSandbox = 0;
    std::int32_t canPublish = 0;
    std::int32_t filledDots = 0;
    std::int32_t isArchived = 0;
    Text stateLabel;
    std::int32_t isSuspended = 0;
    std::int32_t sandboxDots = 0;
    std::int32_t productionDots = 0;
    std::int32_t showVisibility = 0;
    Text stateShortName;
    std::int32_t canSubmitReview = 0;
    std::int32_t canReplaceUpload = 0;

    template <typename V, typename R>
    static void Visit(V& v, R& r) {
        v("canEdit", r.canEdit);
        v("isLocked", r.isLocked);
        v("chipState", r.chipState);
        v("isSandbox", r.isSandbox);
        v("canPublish", r.canPublish);
        v("filledDots", r.filledDots);
        v("isArchived", r.isArchived);
        v("stateLabel", r.stateLabel);
        v("isSuspended", r.isSuspended);
        v("sandboxDots", r.sandboxDots);
        v("productionDots", r.productionDots);
        v("showVisibility", r.showVisibility);
        v("stateShortName", r.stateShortName);
        v("canSubmitReview", r.canSubmitReview);
        v("canReplaceUpload", r.canReplaceUpload);
    }
};

// All the fields are Text, so a package with missing keys still reads without error, even in a
// strict read. Whoever uses packageId or downloadUrl has to check that it is present.
struct TQPackage {
    Text fileName;
    Text fileType;
    Text packageId;
    Text downloadUrl;
    Text packageName;
    Text packageFormat;
    Text packageStatus;
    Text uploadFileId;
    // Kept as text and not split into parts. If the JSON holds a number instead of a string, its
    // rendered text is stored, and a number has no trailing zeros: 5.10 without quotes arrives as
    // "5.1", while "5.10" in quotes stays as it is.
    Text packageEngineVersion;
    Text installationInstructions;

    template <typename V, typename R>
    static void Visit(V& v, R& r) {
        v("fileName", r.fileName);
        v("fileType", r.fileType);
        v("packageId", r.packageId);
        v("downloadUrl", r.downloadUrl);
        v("packageName", r.packageName);
        v("packageFormat", r.packageFormat);
        v("packageStatus", r.packageStatus);
        v("uploadFileId", r.uploadFileId);
        v("packageEngineVersion", r.packageEngineVersion);
        v("installationInstructions", r.installationInstructions);
    }
};

struct TQDistribution {
    Text distributionId;
    Text appPackageName;
    Text fileName;
    Text releaseNotes;

    template <typename V, typename R>
    static void Visit(V& v, R& r) {
        v("distributionId", r.distributionId);
        v("appPackageName", r.appPackageName);
        v("fileName", r.fileName);
        v("releaseNotes", r.releaseNotes);
    }
};

struct TQImage {
    Text imageId;
    Text image;

    template <typename V, typename R>
    static void Visit(V& v, R& r) {
        v("imageId", r.imageId);
        v("image", r.image);
    }
};

// The underscores are part of the keys. The lookup's fallback ignores only ASCII case, so
// "Audience_Desc" would still fill audience_desc, but "audienceDesc" would not.
struct TQAccessRights {
    Text rights;
    Text audience_desc;
    std::int32_t access_right_level = 0;

    template <typename V, typename R>
    static void Visit(V& v, R& r) {
        v("rights", r.rights);
        v("audience_desc", r.audience_desc);
        v("access_right_level", r.access_right_level);
    }
};

// Serves both as the single company of TQDetails and as a list element in TQRight, so a change to
// its fields or keys affects both reads.
struct TQGroup {
    // Must fit a signed 32-bit int: 2147483647 is the largest value the field can hold, and a
    // larger number is refused, which fails a strict read of the whole outer record. The default 0
    // also stands for a missing key.
    std::int32_t companyId = 0;
    Text name;
    Text icon;

    template <typename V, typename R>
    static void Visit(V& v, R& r) {
        v("companyId", r.companyId);
        v("name", r.name);
        v("icon", r.icon);
    }
};

struct TQRight {
    Text right;
    List<TQGroup> groups;

    template <typename V, typename R>
    static void Visit(V& v, R& r) {
        v("right", r.right);
        v("groups", r.groups);
    }
};

// The nested form of an access right: an audience holds rights, and each right holds its groups.
// TQAccessRights uses the key "rights" for a single text, so the two types can't be swapped,
// although both are read from lists under the key "accessRights", this one in TQPermission and the
// other in TQListing and TQDetails.
struct TQAccessRightExtended {
    Text audience;
    List<TQRight> rights;

    template <typename V, typename R>
    static void Visit(V& v, R& r) {
        v("audience", r.audience);
        v("rights", r.rights);
    }
};

struct TQDistributionStatement {
    Text title;
    Text type;
    Text description;

    template <typename V, typename R>
    static void Visit(V& v, R& r) {
        v("title", r.title);
        v("type", r.type);
        v("description", r.description);
    }
};

// Has the same three keys as TQDistributionStatement, but type comes before title. Reading goes by
// key and doesn't care; positional brace initialization does, and since all three are Text, values
// given in the other struct's order compile and end up swapped.
struct TQMarking {
    Text type;
    Text title;
    Text description;

    template <typename V, typename R>
    static void Visit(V& v, R& r) {
        v("type", r.type);
        v("title", r.title);
        v("description", r.description);
    }
};

struct TQContact {
    Text firstName;
    Text lastName;
    Text phone;
    Text email;

    template <typename V, typename R>
    static void Visit(V& v, R& r) {
        v("firstName", r.firstName);
        v("lastName", r.lastName);
        v("phone", r.phone);
        v("email", r.email);
    }
};

struct TQCountry {
    std::int32_t countryId = 0;
    Text countryCode;
    Text countryName;
    // False also when the key was missing, or when a lenient read dropped its value, so false
    // alone doesn't prove that the hub reported the country as unrestricted.
    bool isRestricted = false;

    template <typename V, typename R>
    static void Visit(V& v, R& r) {
        v("countryId", r.countryId);
        v("countryCode", r.countryCode);
        v("countryName", r.countryName);
        v("isRestricted", r.isRestricted);
    }
};

// The id here is an int, while creatorId in TQDetails is Text, so comparing the two needs a
// conversion and a check that the text is present.
struct TQUser {
    std::int32_t userId = 0;
    Text handle;
    Text firstName;
    Text lastName;
    Text profilePic;

    template <typename V, typename R>
    static void Visit(V& v, R& r) {
        v("userId", r.userId);
        v("handle", r.handle);
        v("firstName", r.firstName);
        v("lastName", r.lastName);
        v("profilePic", r.profilePic);
    }
};

struct TQMongoListing {
    Text _id;
    bool launchAuthCode = false;
    Text name;
    Text developer;
    Text description;
    // A plain string element has no absent state, so a null inside the array is refused, although
    // null in place of the whole array is accepted. For ["a", null, "b"] a strict read fails, and
    // a lenient one keeps "a" and "b".
    List<std::string> scopes;
    List<std::string> redirectUris;
    bool boxCompatible = false;
    bool useOrvelApp = false;
    bool isOrvelApp = false;

    template <typename V, typename R>
    static void Visit(V& v, R& r) {
        v("_id", r._id);
        v("launchAuthCode", r.launchAuthCode);
        v("name", r.name);
        v("developer", r.developer);
        v("description", r.description);
        v("scopes", r.scopes);
        v("redirectUris", r.redirectUris);
        v("boxCompatible", r.boxCompatible);
        v("useOrvelApp", r.useOrvelApp);
        v("isOrvelApp", r.isOrvelApp);
    }
};

// Threads lie side by side in the list of a TQVersion. The parent is named only by id text, not by
// a pointer, so finding it means searching for a matching id. Check that both ids are present
// first: two absent Texts compare equal, so a thread without a parent id would match one without
// an id of its own.
struct TQThread {
    Text assetVersionId;
    Text parentAssetVersionId;
    std::int32_t hierarchyLevel = 0;
    Text kelbOriginId;
    Text assetId;
    Text parentAssetId;
    Text assetName;
    Text assetDescription;
    Text creatorGroupId;
    Text iconImageId;
    Text listingId;
    bool isRemix = false;
    bool isDigitalTwin = false;
    Text versionLabel;
    Text versionName;
    Text authorizedBy;
    Text certifiedBy;
    bool isMine = false;
    bool isUnlocked = false;
    List<TQPackage> packages;
    Text assetType;
    Text assetState;
    // Null when the key is missing or JSON null, and also when a lenient read refuses the value,
    // for example a string where an object is expected. Test it before dereferencing; a non-null
    // pointer may still lead to a record full of defaults, as {} gives.
    Nested<TQAssetStateRulesThread> assetStateRules;
    bool isDiscoverable = false;
    bool hubVisibility = false;

    template <typename V, typename R>
    static void Visit(V& v, R& r) {
        v("assetVersionId", r.assetVersionId);
        v("parentAssetVersionId", r.parentAssetVersionId);
        v("hierarchyLevel", r.hierarchyLevel);
        v("kelbOriginId", r.kelbOriginId);
        v("assetId", r.assetId);
        v("parentAssetId", r.parentAssetId);
        v("assetName", r.assetName);
        v("assetDescription", r.assetDescription);
        v("creatorGroupId", r.creatorGroupId);
        v("iconImageId", r.iconImageId);
        v("listingId", r.listingId);
        v("isRemix", r.isRemix);
        v("isDigitalTwin", r.isDigitalTwin);
        v("versionLabel", r.versionLabel);
        v("versionName", r.versionName);
        v("authorizedBy", r.authorizedBy);
        v("certifiedBy", r.certifiedBy);
        v("isMine", r.isMine);
        v("isUnlocked", r.isUnlocked);
        v("packages", r.packages);
        v("assetType", r.assetType);
        v("assetState", r.assetState);
        v("assetStateRules", r.assetStateRules);
        v("isDiscoverable", r.isDiscoverable);
        v("hubVisibility", r.hubVisibility);
    }
};

// The outer level of associatedThread in TQDetails: versions hold threads, and threads hold
// packages. Error paths show this nesting, with a dot before each index: a refused value deep
// inside is reported as "associatedThread.[0].threads.[2].packages.[1].fileName".
struct TQVersion {
    Text majorVersion;
    List<TQThread> threads;

    template <typename V, typename R>
    static void Visit(V& v, R& r) {
        v("majorVersion", r.majorVersion);
        v("threads", r.threads);
    }
};

// In a lenient read one bad value costs only its own field or list element, so a listing can come
// back without its listingId or assetId. Code that needs an id has to check for it even though the
// read succeeded.
struct TQListing {
    Text listingId;
    Text assetId;
    Text name;
    Text classification;
    Text icon;
    bool kelbEligibility = false;
    bool cloudEligibility = false;
    Text assetType;
    Text assetTypeDesc;
    Text orgIcon;
    Text groupName;
    Text versionName;
    // Stored as the hub's text; nothing in the read parses it as a date or checks its format.
    Text created;
    Text authorizedBy;
    Text certifiedBy;
    Text versionLabel;
    bool isRemix = false;
    Text mongoAssetId;
    Text mongoListingId;
    bool isUnlocked = false;
    bool isMine = false;
    Text creatorGroupId;
    List<TQAccessRights> accessRights;
    List<std::string> tags;
    // Uses the bool form, TQAssetStateRulesThread, as do TQThread, TQDetails and TQPermission, so
    // code that works on the rules can take the same type from all four.
    Nested<TQAssetStateRulesThread> assetStateRules;
    List<TQPackage> packages;

    template <typename V, typename R>
    static void Visit(V& v, R& r) {
        v("listingId", r.listingId);
        v("assetId", r.assetId);
        v("name", r.name);
        v("classification", r.classification);
        v("icon", r.icon);
        v("kelbEligibility", r.kelbEligibility);
        v("cloudEligibility", r.cloudEligibility);
        v("assetType", r.assetType);
        v("assetTypeDesc", r.assetTypeDesc);
        v("orgIcon", r.orgIcon);
        v("groupName", r.groupName);
        v("versionName", r.versionName);
        v("created", r.created);
        v("authorizedBy", r.authorizedBy);
        v("certifiedBy", r.certifiedBy);
        v("versionLabel", r.versionLabel);
        v("isRemix", r.isRemix);
        v("mongoAssetId", r.mongoAssetId);
        v("mongoListingId", r.mongoListingId);
        v("isUnlocked", r.isUnlocked);
        v("isMine", r.isMine);
        v("creatorGroupId", r.creatorGroupId);
        v("accessRights", r.accessRights);
        v("tags", r.tags);
        v("assetStateRules", r.assetStateRules);
        v("packages", r.packages);
    }
};

// Copying this record copies its texts and lists but shares its Nested records. After a copy, a
// change made through company, user or mongoListing shows in both, while a change to tags shows in
// one only. The same holds for the assetStateRules inside copied threads.
struct TQDetails {
    Text listingId;
    Text assetId;
    Text description;
    Text name;
    Text icon;
    Text listingThumbnailId;
    bool kelbEligibility = false;
    bool cloudEligibility = false;
    Text assetType;
    Text orgIcon;
    Text creatorGroupName;
    Text creatorGroupId;
    Text creatorId;
    Text creatorFirstName;
    Text creatorLastName;
    Text creatorProfilePicImageId;
    Text creatorHandle;
    Text assetState;
    Text assetStateDescription;
    Text created;
    Text authorizedBy;
    Text certifiedBy;
    Text versionLabel;
    Text versionId;
    bool isRemix = false;
    bool isOriginal = false;
    Text mongoAssetId;
    Text versionName;
    List<std::string> tags;
    bool isUnlocked = false;
    bool isMine = false;
    List<TQAccessRights> accessRights;
    Nested<TQGroup> company;
    Nested<TQUser> user;
    List<TQPackage> packages;
    Text threeDPreviewFileName;
    Text threeDPreviewFileUploadId;
    Text threeDPreviewDownloadUrl;
    Nested<TQAssetStateRulesThread> assetStateRules;
    bool hubVisibility = false;
    List<TQDistribution> distributions;
    Text originialListingDescription;
    Text originalListingName;
    bool isBrowserBased = false;
    Text desktopLaunchUri;
    List<TQImage> previewImages;
    Nested<TQMongoListing> mongoListing;
    Text modelId;
    bool textures = false;
    bool animations = false;
    bool smartModel = false;
    // Text although it's a count: the JSON number 12000 is stored as "12000". Sorting or comparing
    // it as it stands goes by characters, which puts "9000" after "12000", so parse it first for
    // arithmetic or ordering.
    Text polyCount;
    Text videoFormat;
    List<TQVersion> associatedThread;
    // The type refers to itself, which works because a shared_ptr may point to a type that isn't
    // complete yet; a direct member or a std::optional would not compile. Reading recurses through
    // the same Visit until the key is missing or null, and each level gets a new record. Code that
    // sets this pointer by hand must not make it lead back to its own record, since such a cycle
    // of shared pointers is never freed.
    Nested<TQDetails> originalDetails;

    template <typename V, typename R>
    static void Visit(V& v, R& r) {
        v("listingId", r.listingId);
        v("assetId", r.assetId);
        v("description", r.description);
        v("name", r.name);
        v("icon", r.icon);
        v("listingThumbnailId", r.listingThumbnailId);
        v("kelbEligibility", r.kelbEligibility);
        v("cloudEligibility", r.cloudEligibility);
        v("assetType", r.assetType);
        v("orgIcon", r.orgIcon);
        v("creatorGroupName", r.creatorGroupName);
        v("creatorGroupId", r.creatorGroupId);
        v("creatorId", r.creatorId);
        v("creatorFirstName", r.creatorFirstName);
        v("creatorLastName", r.creatorLastName);
        v("creatorProfilePicImageId", r.creatorProfilePicImageId);
        v("creatorHandle", r.creatorHandle);
        v("assetState", r.assetState);
        v("assetStateDescription", r.assetStateDescription);
        v("created", r.created);
        v("authorizedBy", r.authorizedBy);
        v("certifiedBy", r.certifiedBy);
        v("versionLabel", r.versionLabel);
        v("versionId", r.versionId);
        v("isRemix", r.isRemix);
        v("isOriginal", r.isOriginal);
        v("mongoAssetId", r.mongoAssetId);
        v("versionName", r.versionName);
        v("tags", r.tags);
        v("isUnlocked", r.isUnlocked);
        v("isMine", r.isMine);
        v("accessRights", r.accessRights);
        v("company", r.company);
        v("user", r.user);
        v("packages", r.packages);
        v("threeDPreviewFileName", r.threeDPreviewFileName);
        v("threeDPreviewFileUploadId", r.threeDPreviewFileUploadId);
        v("threeDPreviewDownloadUrl", r.threeDPreviewDownloadUrl);
        v("assetStateRules", r.assetStateRules);
        v("hubVisibility", r.hubVisibility);
        v("distributions", r.distributions);
        // The lookup forgives letter case but not spelling, so this string, with its extra "i", is
        // exactly the key that gets read. Changing it changes which JSON key fills the field, and
        // a key that isn't found raises no error.
        v("originialListingDescription", r.originialListingDescription);
        v("originalListingName", r.originalListingName);
        v("isBrowserBased", r.isBrowserBased);
        v("desktopLaunchUri", r.desktopLaunchUri);
        v("previewImages", r.previewImages);
        v("mongoListing", r.mongoListing);
        v("modelId", r.modelId);
        v("textures", r.textures);
        v("animations", r.animations);
        v("smartModel", r.smartModel);
        v("polyCount", r.polyCount);
        v("videoFormat", r.videoFormat);
        v("associatedThread", r.associatedThread);
        v("originalDetails", r.originalDetails);
    }
};

// The flags default to false, so a missing certification or approval key reads as not given.
struct TQPermission {
    bool isCertifiedCorrectToShare = false;
    bool isCertifiedUnclassified = false;
    bool isCustomizedPermissionsManually = false;
    bool isContractorDodOnly = false;
    bool isGovDodOnly = false;
    bool isFdoApproved = false;
    Text permissionId;
    Text userCreatorName;
    Text groupCreatorName;
    Text groupCreatorSubType;
    Text groupCreatorIcon;
    Text classification;
    Text creativeCommons;
    List<std::string> designatingAgencies;
    Text contractNumber;
    Text lastUpdatedByUserName;
    Nested<TQContact> contactInformation;
    List<TQAccessRightExtended> accessRights;
    Nested<TQDistributionStatement> distributionStatement;
    // Shares its type with distributionStatement but is a separate object under its own key, so
    // either can be null while the other is set.
    Nested<TQDistributionStatement> dataRight;
    List<TQMarking> markings;
    List<std::string> releaseability;
    List<TQCountry> releaseCountries;
    bool isIncomplete = false;
    Nested<TQAssetStateRulesThread> assetStateRules;
    // Has the same element type as accessRights and is filled on its own; the read neither merges
    // the two lists nor removes entries found in both.
    List<TQAccessRightExtended> userAccessRights;

    template <typename V, typename R>
    static void Visit(V& v, R& r) {
        v("isCertifiedCorrectToShare", r.isCertifiedCorrectToShare);
        v("isCertifiedUnclassified", r.isCertifiedUnclassified);
        v("isCustomizedPermissionsManually", r.isCustomizedPermissionsManually);
        v("isContractorDodOnly", r.isContractorDodOnly);
        v("isGovDodOnly", r.isGovDodOnly);
        v("isFdoApproved", r.isFdoApproved);
        v("permissionId", r.permissionId);
        v("userCreatorName", r.userCreatorName);
        v("groupCreatorName", r.groupCreatorName);
        v("groupCreatorSubType", r.groupCreatorSubType);
        v("groupCreatorIcon", r.groupCreatorIcon);
        v("classification", r.classification);
        v("creativeCommons", r.creativeCommons);
        v("designatingAgencies", r.designatingAgencies);
        v("contractNumber", r.contractNumber);
        v("lastUpdatedByUserName", r.lastUpdatedByUserName);
        v("contactInformation", r.contactInformation);
        v("accessRights", r.accessRights);
        v("distributionStatement", r.distributionStatement);
        v("dataRight", r.dataRight);
        v("markings", r.markings);
        v("releaseability", r.releaseability);
        v("releaseCountries", r.releaseCountries);
        v("isIncomplete", r.isIncomplete);
        v("assetStateRules", r.assetStateRules);
        v("userAccessRights", r.userAccessRights);
    }
};

// Declared with the others; no answer is read into these.
struct TQOrganization {
    Text name;
    std::int32_t count = 0;

    template <typename V, typename R>
    static void Visit(V& v, R& r) {
        v("name", r.name);
        v("count", r.count);
    }
};

// Not the element type of the tags lists in TQListing and TQDetails: those hold plain strings and
// carry no count.
struct TQTag {
    Text tag;
    std::int32_t count = 0;

    template <typename V, typename R>
    static void Visit(V& v, R& r) {
        v("tag", r.tag);
        v("count", r.count);
    }
};

// Overlaps with TQDetails but under different keys: settingsTextures here is textures there, and
// listingPackages is packages. Code or Visit lines copied from one to the other must have their
// keys adapted, or the fields stay at their defaults without an error.
struct TQModel {
    Text modelId;
    Text modelName;
    Text modelDescription;
    bool isActive = false;
    Text listingId;
    Text icon;
    Text listingName;
    Text threeDPreviewId;
    Text threeDPreviewDownloadUrl;
    Text threeDPreviewFileName;
    Text polyCount;
    bool settingsTextures = false;
    bool animations = false;
    List<TQPackage> listingPackages;
    Text listingClassification;

    template <typename V, typename R>
    static void Visit(V& v, R& r) {
        v("modelId", r.modelId);
        v("modelName", r.modelName);
        v("modelDescription", r.modelDescription);
        v("isActive", r.isActive);
        v("listingId", r.listingId);
        v("icon", r.icon);
        v("listingName", r.listingName);
        v("threeDPreviewId", r.threeDPreviewId);
        v("threeDPreviewDownloadUrl", r.threeDPreviewDownloadUrl);
        v("threeDPreviewFileName", r.threeDPreviewFileName);
        v("polyCount", r.polyCount);
        v("settingsTextures", r.settingsTextures);
        v("animations", r.animations);
        v("listingPackages", r.listingPackages);
        v("listingClassification", r.listingClassification);
    }
};

// The text of a string field, or "" when it is absent.
inline const std::string& TextOr(const Text& value) {
    // A static, because the function returns a reference and a local string would be gone by the
    // time the caller used it. When the text is present, the reference points into `value` itself,
    // so it's valid only while that field lives unchanged. Don't keep the result of a call on a
    // temporary: a std::string argument is converted to a temporary Text that ends with the full
    // expression. The result can't tell absent from empty; test the Text itself where that
    // matters.
    static const std::string EMPTY;
    return value ? *value : EMPTY;
}

}  // namespace TQHubData
